// The panes draw their text where the editor measures it: the end of a line
// as the editor places the caret there is where the last glyph's ink ends,
// whatever the font of the window around the pane.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "qt_test_support.h"
#include "ui/qt/scintilla_pane.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;
using Sci = QsciScintillaBase;

// The rightmost column of dark pixels in the rows of `line`'s height.
int InkRightEdge(const QImage& image, int top, int height) {
  int right = -1;
  for (int y = top; y < top + height && y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 140) right = std::max(right, x);
    }
  }
  return right;
}

struct WindowFontCase {
  const char* name;
  std::function<void(QFont&)> change;
};

TEST(PaneDrawing, TheLineEndsWhereItsGlyphsAreDrawn) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  const WindowFontCase cases[] = {
      {"as it is", [](QFont&) {}},
      {"condensed", [](QFont& f) { f.setStretch(QFont::Condensed); }},
      {"expanded", [](QFont& f) { f.setStretch(QFont::Expanded); }},
      {"letter spacing", [](QFont& f) { f.setLetterSpacing(QFont::PercentageSpacing, 130); }},
      {"word spacing", [](QFont& f) { f.setWordSpacing(6); }},
      {"full hinting", [](QFont& f) { f.setHintingPreference(QFont::PreferFullHinting); }},
      {"no kerning", [](QFont& f) { f.setKerning(false); }},
      {"capitals", [](QFont& f) { f.setCapitalization(QFont::AllUppercase); }},
      {"MS Sans Serif", [](QFont& f) { f.setFamily(QStringLiteral("MS Sans Serif")); }},
  };
  for (const WindowFontCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    QFont font = window.font();
    font.setPixelSize(11);
    c.change(font);
    window.setFont(font);
    auto* editor = new PaneEditor(&window);
    (new QVBoxLayout(&window))->addWidget(editor);
    window.resize(500, 120);
    ScintillaTextPane pane(*editor, *codePage);
    pane.setText("alpha bravo charlie delta echo");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor->SendScintilla(Sci::SCI_SETCARETWIDTH, 0UL);  // only the glyphs are drawn
    editor->SendScintilla(Sci::SCI_SETSELECTIONSTART, 0UL);
    editor->SendScintilla(Sci::SCI_SETSELECTIONEND, 0UL);
    QApplication::processEvents();

    const long end = editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 0UL);
    const long measured = editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, end);
    const long top = editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, 0L);
    const long height = editor->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL);
    const QImage drawn = editor->viewport()->grab().toImage();
    const int ink = InkRightEdge(drawn, static_cast<int>(top), static_cast<int>(height));
    ASSERT_GT(ink, 0);
    // The last glyph's ink ends at its advance, or a pixel or two short of it.
    EXPECT_LE(ink, measured + 1);
    EXPECT_GE(ink, measured - 3);
  }
}

}  // namespace
}  // namespace qem::qt

// The panes' editor document: made without style storage (a plain text box
// has no styling, and the editor's default document keeps a style byte for
// every byte of text), while text, selection, caret and undo behave as in
// the editor's own document.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>

#include "platform/errors.h"
#include "qt_test_support.h"
#include "ui/qt/scintilla_pane.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;
using Sci = QsciScintillaBase;

long DocumentOptions(const QsciScintillaBase& editor) {
  return editor.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS);
}

TEST(PaneDocument, KeepsNoStyleBytes) {
  Application();
  QsciScintilla plain;  // the editor's own document, for comparison
  EXPECT_EQ(DocumentOptions(plain) & Sci::SC_DOCUMENTOPTION_STYLES_NONE, 0);

  const std::unique_ptr<CodePage> codePage = MakeCodePage("1251");
  PaneEditor editor;
  ScintillaTextPane pane(editor, *codePage);
  EXPECT_EQ(DocumentOptions(editor) & Sci::SC_DOCUMENTOPTION_STYLES_NONE,
            Sci::SC_DOCUMENTOPTION_STYLES_NONE);
  std::string large;
  while (large.size() < (std::size_t{2} << 20)) large += "\xEE\xF2\xF7\xB8\xF2 line\r\n";
  pane.setText(large);
  EXPECT_EQ(DocumentOptions(editor) & Sci::SC_DOCUMENTOPTION_STYLES_NONE,
            Sci::SC_DOCUMENTOPTION_STYLES_NONE);
  EXPECT_TRUE(pane.text() == large);
  // Styling asked for anyway is dropped: every byte keeps the default style.
  editor.SendScintilla(Sci::SCI_STARTSTYLING, 0UL);
  editor.SendScintilla(Sci::SCI_SETSTYLING, 10UL, 5L);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 3UL), 0);
}

// The settings that belong to the document are the panes' and the editor's
// defaults, not those of a fresh document.
TEST(PaneDocument, HasThePanesDocumentSettings) {
  Application();
  QsciScintilla plain;
  PaneEditor editor;
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCODEPAGE), Sci::SC_CP_UTF8);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETEOLMODE), Sci::SC_EOL_CRLF);
  for (const unsigned message : {Sci::SCI_GETREADONLY, Sci::SCI_GETUNDOCOLLECTION,
                                 Sci::SCI_GETTABWIDTH, Sci::SCI_GETUSETABS, Sci::SCI_GETINDENT}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(editor.SendScintilla(message), plain.SendScintilla(message));
  }
}

TEST(PaneDocument, TextSelectionCaretAndUndoBehave) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("932");
  PaneEditor editor;
  ScintillaTextPane pane(editor, *codePage);
  editor.resize(300, 200);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  editor.setFocus();
  pane.setText("ab\r\n\x82\xA0\x82\xA2z");  // the second line: two hiragana and z
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCURRENTPOS), 0);

  QTest::keyClick(&editor, Qt::Key_Down);
  QTest::keyClick(&editor, Qt::Key_Right);  // past one double-byte character
  QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(pane.selectedText(), "\x82\xA2");
  QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(pane.selectedText(), "\x82\xA2z");

  QTest::keyClick(&editor, Qt::Key_X);  // typing replaces the selection
  EXPECT_EQ(pane.text(), "ab\r\n\x82\xA0x");
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCURRENTPOS), editor.SendScintilla(Sci::SCI_GETLENGTH));
  QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.text(), "ab\r\n\x82\xA0\x82\xA2z");
  QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(pane.text(), "ab\r\n\x82\xA0x");
  QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pane.selectedText(), pane.text());
}

// Editors made and destroyed in any order, with text in them: each frees its
// own document and the one it was made with exactly once (the sanitizer
// build reports a double free or a leak).
TEST(PaneDocument, EditorsComeAndGoWithTheirDocuments) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("utf-8");
  auto first = std::make_unique<PaneEditor>();
  auto second = std::make_unique<PaneEditor>();
  ScintillaTextPane(*first, *codePage).setText("first");
  ScintillaTextPane(*second, *codePage).setText("second");
  first.reset();
  ScintillaTextPane pane(*second, *codePage);
  EXPECT_EQ(pane.text(), "second");
  QWidget parent;
  auto* child = new PaneEditor(&parent);  // destroyed with its parent
  ScintillaTextPane(*child, *codePage).setText("child");
  second.reset();
}

}  // namespace
}  // namespace qem::qt

namespace qem::qt {
namespace {

// The memory the system says it can still give, in bytes; 0 when unknown.
std::size_t AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::size_t kib = 0;
  std::string unit;
  while (meminfo >> name >> kib >> unit) {
    if (name == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

// The real capacity, 1 GiB: a text of exactly that many bytes goes into the
// editor whole; one byte more is refused and the pane keeps its text.
TEST(PaneDocument, HoldsTheWholeCapacity) {
  static_assert(kPaneCapacity >= (std::size_t{1} << 30));
  // The text, the editor's copy and a little: only where memory allows.
  if (AvailableMemory() < 3 * kPaneCapacity) GTEST_SKIP() << "too little memory free";
  testing::Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("utf-8");
  PaneEditor editor;
  ScintillaTextPane pane(editor, *codePage);
  std::string text(kPaneCapacity + 1, 'a');
  for (std::size_t i = 99; i < text.size(); i += 100) text[i - 1] = '\r', text[i] = '\n';
  EXPECT_THROW(pane.setText(text), Error);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETLENGTH), 0);
  text.pop_back();
  pane.setText(text);
  ASSERT_EQ(static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_GETLENGTH)), kPaneCapacity);
  std::size_t pieces = 0;
  pane.forEachTextPiece([&](std::string_view piece) {
    EXPECT_EQ(piece, std::string_view(text).substr(pieces, piece.size()));
    pieces += piece.size();
  });
  EXPECT_EQ(pieces, kPaneCapacity);
}

}  // namespace
}  // namespace qem::qt

#include <gtest/gtest.h>

#include <QLineEdit>

#include "qt_test_support.h"
#include "ui/qt/qt_line_edit.h"
#include "ui/qt/scintilla_pane.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

std::string EveryByteButNul() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct BytesCase {
  const char* codePage;
  std::string bytes;
};

std::vector<BytesCase> BytesCases() {
  return {
      {"1252", EveryByteButNul()},
      {"1251", EveryByteButNul()},
      {"932", "\x82"},                           // a lone lead byte at the end
      {"932", "a\x82\r\nb\x81"},                 // lead bytes before a break and at the end
      {"932", "\x82\xA0\x82\xA2 \x81\x7F\xFF"},  // pairs, a lead byte before a bad trail byte
      {"utf-8", "\xC3"},                         // a cut sequence
      {"utf-8", "a\x80z\xFF\xFE"},               // bytes that never start a character
      {"utf-8", "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80"},  // overlong, surrogate, too high
      {"utf-8", "\xC3\xA9\r\n\xE2\x82\xAC"},                // and good text around them
      {"utf-8", EveryByteButNul()},
  };
}

TEST(PaneBytes, ComeBackUnchangedFromThePane) {
  Application();
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.codePage);
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage);
    PaneEditor editor;
    ScintillaTextPane pane(editor, *codePage);
    pane.setText(c.bytes);
    EXPECT_EQ(pane.text(), c.bytes);

    editor.selectAll();
    EXPECT_EQ(pane.selectedText(), c.bytes);
  }
}

// A text of several megabytes goes into the editor in pieces that end after a
// line feed: double-byte characters, lone lead bytes and bad bytes next to
// the breaks must come back as they were.
TEST(PaneBytes, LargeTextsComeBackUnchangedFromThePane) {
  Application();
  const BytesCase cases[] = {
      {"932", "\x82\xA0\x82\r\n\x81\x7F\n\x82\nabc \x93\xfa\x96\x7b\r\n"},
      {"1251", "\xEE\xF2\xF7\xB8\xF2 \x98\r\n"},
      {"utf-8", "\xD0\xB8\xC3\n\xE2\x82\xAC \xFF\r\n"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage);
    std::string bytes;
    while (bytes.size() < (std::size_t{3} << 20)) bytes += c.bytes;
    bytes += "\x82";  // ends in a lead byte
    PaneEditor editor;
    ScintillaTextPane pane(editor, *codePage);
    const long eventMask = editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    pane.setText(bytes);
    EXPECT_TRUE(pane.text() == bytes);
    // The editor tells its listeners of changes again afterwards.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK), eventMask);
    pane.setText("small");
    EXPECT_EQ(pane.text(), "small");
  }
}

TEST(PaneBytes, ComeBackUnchangedFromALineEdit) {
  Application();
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.codePage);
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage);
    QLineEdit widget;
    QtLineEdit edit(widget, *codePage);
    edit.setText(c.bytes);
    EXPECT_EQ(edit.text(), c.bytes);
  }
}

TEST(PaneBytes, TypedTextIsTakenInTheCodePage) {
  Application();
  const std::unique_ptr<CodePage> cyrillic = MakeCodePage("1251");
  QLineEdit widget;
  QtLineEdit edit(widget, *cyrillic);
  edit.setText("old");
  widget.setText(QString::fromUtf8("\xD0\xB0\xD0\x91"));  // Cyrillic a, Be
  EXPECT_EQ(edit.text(), "\xE0\xC1");
}

TEST(PaneBytes, APaneIsAPlainCrLfTextBox) {
  Application();
  PaneEditor editor;
  EXPECT_EQ(editor.eolMode(), QsciScintilla::EolWindows);
  EXPECT_EQ(editor.wrapMode(), QsciScintilla::WrapNone);
  EXPECT_TRUE(editor.isUtf8());
  EXPECT_EQ(editor.lexer(), nullptr);
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETPASTECONVERTENDINGS), 1);
  for (int margin = 0; margin < 5; ++margin) EXPECT_EQ(editor.marginWidth(margin), 0);
  EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(PaneBytes, SettingTextClearsTheUndoHistory) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  PaneEditor editor;
  ScintillaTextPane pane(editor, *codePage);
  pane.setText("first");
  pane.setText("second");
  editor.undo();
  EXPECT_EQ(pane.text(), "second");
}

}  // namespace
}  // namespace qem::qt

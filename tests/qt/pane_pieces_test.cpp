// Large texts read out of and put into the panes piece by piece, as a
// conversion does: the same text as whole, pieces that end after line
// breaks, and the editor's settings back as they were, also after a failure.
#include <gtest/gtest.h>

#include "core/conversion.h"
#include "core/textlines.h"
#include "platform/errors.h"
#include "qt_test_support.h"
#include "ui/qt/scintilla_pane.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;
using Sci = QsciScintillaBase;

// About `bytes` of pane text in `codePage`: keys of the dictionary below,
// words of the code page's own script, lone lead bytes before the breaks.
std::string LargeText(const std::string& codePage, std::size_t bytes) {
  // In 932 and UTF-8 the last byte is a lead byte followed by a space, which is no valid trail
  // byte. 1251 has one byte per character, so nothing in it is incomplete.
  const std::string native = codePage == "932"    ? "\x82\xA0\x93\xfa \x82"
                             : codePage == "1251" ? "\xEE\xF2\xF7\xB8\xF2"
                                                  : "\xD0\xBE\xD1\x82 \xC3";
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "^k" + std::to_string(i % 50) + " " + native + " line " + std::to_string(i) + "\r\n";
  }
  return text;
}

const LineList kDictionary = {"^k1 - one", "^k2 - two", "^k30 - ", "line - LINE"};

// What a fill in pieces must leave as it found it. StateOf fills the fields by position, so their
// order must match there.
struct EditorState {
  long eventMask;
  long undoCollection;
  long canUndo;
  long caret;
  bool operator==(const EditorState&) const = default;
};

EditorState StateOf(const PaneEditor& editor) {
  return {editor.SendScintilla(Sci::SCI_GETMODEVENTMASK),
          editor.SendScintilla(Sci::SCI_GETUNDOCOLLECTION), editor.SendScintilla(Sci::SCI_CANUNDO),
          editor.SendScintilla(Sci::SCI_GETCURRENTPOS)};
}

TEST(PanePieces, AConversionAtStartGivesTheWholeConversionsResult) {
  for (const char* codePageName : {"932", "1251", "utf-8"}) {
    SCOPED_TRACE(codePageName);
    TempFolder folder;
    WriteFile(folder.dicPath(), JoinLines(kDictionary));
    // Over 4 MiB: read out of Memo1 in two pieces.
    const std::string source = LargeText(codePageName, std::size_t{5} << 20);
    WriteFile(folder.path("in.qem"), source);
    Windows windows(folder, folder.path("in.qem").string(), codePageName);
    LineList dictionary;
    ReadLineList(folder.dicPath().string(), dictionary);
    std::string expected;
    ConvertPaneText(source, dictionary, *windows.codePage, expected);
    // The result is over 4 MiB as well, so Memo2 is tested with a large text too.
    EXPECT_GT(expected.size(), std::size_t{4} << 20);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(windows.form1->memo1().text() == source);
    EXPECT_TRUE(windows.form1->memo2().text() == expected);
    auto* memo2 = Child<PaneEditor>(*windows.form1, "Memo2");
    // The mask is compared with itself here, so this checks just the other three: undo collection
    // on, nothing to undo, caret at 0. The mask is checked against Memo1's below.
    EXPECT_EQ(StateOf(*memo2), (EditorState{StateOf(*memo2).eventMask, 1, 0, 0}));
    EXPECT_EQ(memo2->SendScintilla(Sci::SCI_GETMODEVENTMASK),
              Child<PaneEditor>(*windows.form1, "Memo1")->SendScintilla(Sci::SCI_GETMODEVENTMASK));
  }
}

TEST(PanePieces, TheTextIsReadInPiecesThatEndAfterLineBreaks) {
  Application();
  for (const char* codePageName : {"932", "utf-8"}) {
    SCOPED_TRACE(codePageName);
    const std::unique_ptr<CodePage> codePage = MakeCodePage(codePageName);
    PaneEditor editor;
    ScintillaTextPane pane(editor, *codePage);
    // The text ends without a break, so the last piece cannot end with one and is exempt below.
    const std::string text = LargeText(codePageName, std::size_t{9} << 20) + "last";
    pane.setText(text);
    std::vector<std::string> pieces;
    pane.forEachTextPiece([&](std::string_view piece) { pieces.emplace_back(piece); });
    // Stops the test here, because front() below needs a piece to exist.
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i + 1 < pieces.size()) {
        EXPECT_TRUE(pieces[i].ends_with("\r\n")) << i;
      }
      joined += pieces[i];
    }
    EXPECT_TRUE(joined == text);
    EXPECT_LT(pieces.front().size(), std::size_t{5} << 20);
  }
}

TEST(PanePieces, PiecesSetTheTextAsSetTextDoes) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("932");
  const std::string text = LargeText("932", std::size_t{3} << 20);
  // No hint, one too small and one too large: about 0, 1.5 and 6 MiB for 3 MiB of text. The hint
  // must not change the result.
  for (const std::size_t roomHint : {std::size_t{0}, text.size() / 2, text.size() * 2}) {
    SCOPED_TRACE(roomHint);
    PaneEditor editor;
    ScintillaTextPane pane(editor, *codePage);
    const EditorState before = StateOf(editor);
    pane.setTextInPieces(roomHint, [&](const TextPane::PieceSink& sink) {
      // Cuts by byte count alone, without regard to lines or double-byte characters. The text
      // gives 32 pieces, the last one shorter because substr stops at the end.
      for (std::size_t at = 0; at < text.size(); at += 100'001) sink(text.substr(at, 100'001));
    });
    EXPECT_TRUE(pane.text() == text);
    EXPECT_EQ(StateOf(editor), before);
    // A NUL ends the text, as with setText.
    pane.setTextInPieces(roomHint, [](const TextPane::PieceSink& sink) {
      sink("ab");
      // The explicit length carries the NUL and the "d" into the sink. Both are dropped, and so is
      // the later piece "e".
      sink(std::string_view("c\0d", 3));
      sink("e");
    });
    EXPECT_EQ(pane.text(), "abc");
  }
}

TEST(PanePieces, AFailedFillKeepsThePiecesBeforeAndTheEditorsSettings) {
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1251");
  const std::string piece = LargeText("1251", std::size_t{1} << 20);
  // 10 bytes are far too few for the two pieces of 1 MiB, while 4 MiB hold both, so the failure is
  // met with and without enough room reserved.
  for (const std::size_t roomHint : {std::size_t{10}, std::size_t{4} << 20}) {
    SCOPED_TRACE(roomHint);
    PaneEditor editor;
    ScintillaTextPane pane(editor, *codePage);
    // Gives the pane a text to lose: after the failure it holds the two new pieces, and "old" does
    // not come back.
    pane.setText("old");
    const EditorState before = StateOf(editor);
    EXPECT_THROW(pane.setTextInPieces(roomHint,
                                      [&](const TextPane::PieceSink& sink) {
                                        sink(piece);
                                        sink(piece);
                                        throw Error(ErrorKind::Other, "stopped");
                                      }),
                 Error);
    EXPECT_TRUE(pane.text() == piece + piece);
    EXPECT_EQ(StateOf(editor), before);
  }
}

}  // namespace
}  // namespace qem::qt

/*
 * Checks how text becomes lines and back along two routes: raw bytes split into a list of lines,
 * and pane text kept as one string whose breaks are CR LF. Both routes take CR LF, a lone CR and a
 * lone LF as one break each and end the text at a NUL. The pane route also needs the code page,
 * since in a double-byte page a CR or LF can be the second byte of a character. Later tests tie
 * the routes together: cutting normalised text at CR LF has to give the same lines as splitting
 * the raw bytes.
 */
#include "core/textlines.h"

#include <random>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qem {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct SplitCase {
  const char* name;
  std::string bytes;
  LineList lines;
};

class SplitIntoLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitIntoLinesTest, FollowsTheReadingRule) {
  EXPECT_EQ(SplitIntoLines(GetParam().bytes), GetParam().lines);
}

// A break closes a line rather than separating two, so "\r\n" gives one empty line and "" gives
// none. CR CR LF is a lone CR followed by a pair: two breaks. The samples with a NUL pass their
// length, as the string would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Breaks, SplitIntoLinesTest,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"OnlyCrLf", "\r\n", {""}},
                      SplitCase{"OnlyLf", "\n", {""}}, SplitCase{"OnlyCr", "\r", {""}},
                      SplitCase{"CrLfTwice", "a\r\n\r\nb", {"a", "", "b"}},
                      SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"LoneCrAndLf", "a\rb\nc", {"a", "b", "c"}},
                      SplitCase{"LastLineWithoutBreak", "a\r\nb", {"a", "b"}},
                      SplitCase{"BreakAtEndAddsNoLine", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"CrCrLf", "a\r\r\n", {"a", ""}},
                      SplitCase{"NulEndsText", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                      SplitCase{"NulFirst", std::string("\0abc", 4), {}},
                      SplitCase{"BomStaysInFirstLine", "\xEF\xBB\xBFhi\r\n", {"\xEF\xBB\xBFhi"}},
                      SplitCase{"HighBytesKept", "\xFF\x80\x81", {"\xFF\x80\x81"}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(LineFiles, WriteEndsEveryLineWithCrLf) {
  ScratchFolder folder;
  const std::string name = folder.file("out.txt");
  WriteLineList(name, {"a", "", "b"});
  EXPECT_EQ(ReadBytes(name), "a\r\n\r\nb\r\n");
  // Writing an empty list over the earlier content has to leave a file of zero bytes.
  WriteLineList(name, {});
  EXPECT_EQ(ReadBytes(name), "");
}

TEST(LineFiles, RoundTripNormalisesBreaksOnly) {
  ScratchFolder folder;
  const std::string name = folder.file("dic.txt");
  struct {
    // The BOM literals are split because the hex escape would otherwise take the b of "bom" as
    // another digit.
    std::string stored, rewritten;
  } cases[] = {
      {"\r\n", "\r\n"},
      {"last line without break", "last line without break\r\n"},
      {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
      {"\xEF\xBB\xBF"
       "bom\r\n",
       "\xEF\xBB\xBF"
       "bom\r\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(name, c.stored);
    LineList lines;
    ReadLineList(name, lines);
    WriteLineList(name, lines);
    EXPECT_EQ(ReadBytes(name), c.rewritten) << c.stored;
  }
}

TEST(LineFiles, MissingFileNamesItAsPassedAndLeavesTheListAlone) {
  ScratchFolder folder;
  const std::string name = folder.file("missing.txt");
  // Starts with an entry, so that clearing the list before the failed open would show.
  LineList lines{"kept"};
  try {
    ReadLineList(name, lines);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
  }
  EXPECT_EQ(lines, LineList{"kept"});
}

TEST(LineFiles, WriteIntoMissingFolderCannotCreate) {
  ScratchFolder folder;
  // The parent folders do not exist, and writing is expected to fail rather than create them.
  const std::string name = folder.file("no/such/folder/out.txt");
  try {
    WriteLineList(name, {"x"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
  }
}

struct PaneCase {
  const char* name;
  std::string bytes;
  std::string text;
};

class NormalisePaneTextTest : public ::testing::TestWithParam<PaneCase> {};

TEST_P(NormalisePaneTextTest, SingleByte) {
  auto cp = test::CodePageOrSkip("1252");
  // The helper turns a failed creation into null, so a system without this page skips the cases
  // instead of failing them.
  if (!cp) GTEST_SKIP() << "code page 1252 not available";
  EXPECT_EQ(NormalisePaneText(GetParam().bytes, *cp), GetParam().text);
}

// Only CR and LF count as breaks: 0x85 and 0xA0 pass through unchanged. In LfCr the order is wrong
// for a pair, so each byte becomes a CR LF of its own.
INSTANTIATE_TEST_SUITE_P(Breaks, NormalisePaneTextTest,
                         ::testing::Values(PaneCase{"Empty", "", ""},
                                           PaneCase{"CrLfStays", "a\r\nb", "a\r\nb"},
                                           PaneCase{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                                           PaneCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                                           PaneCase{"LfCr", "a\n\rb", "a\r\n\r\nb"},
                                           PaneCase{"CrCrLf", "\r\r\n", "\r\n\r\n"},
                                           PaneCase{"NulEnds", std::string("ab\0\ncd", 6), "ab"},
                                           PaneCase{"HighBytes", "\x85\x0A\xA0", "\x85\r\n\xA0"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(PaneText, ByteAfterLeadByteIsNeverABreak) {
  test::FakeDoubleByte dbcs;
  // 0x82 is a lead byte: the LF after it belongs to the character.
  EXPECT_EQ(NormalisePaneText("\x82\n\n", dbcs), "\x82\n\r\n");
  // The lead byte takes the CR as its second byte. That leaves the LF alone, and it gains a CR: 82
  // 0D 0A becomes 82 0D 0D 0A.
  EXPECT_EQ(NormalisePaneText("\x82\r\n", dbcs), "\x82\r\r\n");
  // A trail byte that looks like a lead byte does not pair with what follows.
  EXPECT_EQ(NormalisePaneText("\x82\x82\n", dbcs), "\x82\x82\r\n");
  // A lone lead byte at the end stays as it is.
  EXPECT_EQ(NormalisePaneText("a\n\x82", dbcs), "a\r\n\x82");
}

// Breaks are found with a byte search and decided by the lead bytes just
// before them: against a walk character by character over random texts
// dense in CR, LF, lead bytes and bytes that are lead and trail at once.
TEST(PaneText, DoubleByteBreaksAsACharacterWalkFindsThem) {
  const auto sjis = MakeCodePage("932");
  // The NUL stands last, at index 10, so a draw limited to index 9 leaves it out. Every third
  // round does so and keeps its full length; in the others a NUL may cut the text short.
  const std::string alphabet = std::string("\r\n\x82\x81\x60\x9F\xE0\x40 a", 10) + '\0';
  // The fixed seed repeats the same texts on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(12);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int size = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 300 : 14)(random);
    for (int i = 0; i < size; ++i) {
      bytes +=
          alphabet[std::uniform_int_distribution<std::size_t>(0, round % 3 == 0 ? 9 : 10)(random)];
    }
    std::string expected;
    const std::string text = bytes.substr(0, bytes.find('\0'));  // the text ends at a NUL
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t length = sjis->charLength(text, pos);
      // A two-byte character is copied whole even if its second byte is CR or LF. A lone lead byte
      // at the end has length 1 and is copied by the second condition.
      if (length == 2 || (text[pos] != '\r' && text[pos] != '\n')) {
        expected.append(text, pos, length);
        pos += length;
        continue;
      }
      expected += "\r\n";
      // The comparison is clipped at the end of the text, so a final CR counts as a single-byte
      // break.
      pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    // Passes the bytes from before the cut, so the function has to find the NUL itself.
    ASSERT_EQ(NormalisePaneText(bytes, *sjis), expected) << testing::PrintToString(bytes);
    // Where the breaks are already normal, reading keeps the bytes as they are.
    if (BreaksAlreadyNormal(text, *sjis)) {
      ASSERT_EQ(expected, text) << testing::PrintToString(text);
    }
  }
  EXPECT_TRUE(BreaksAlreadyNormal("\x82\x81\r\n\x82\x82\x82\x81\r\na\r\n", *sjis));
  EXPECT_FALSE(BreaksAlreadyNormal("\x82\r\n", *sjis));        // the CR is a second byte
  // 81 and 82 form one character, which leaves the first LF as a lone break.
  EXPECT_FALSE(BreaksAlreadyNormal("\x81\x82\n\r\n", *sjis));  // so is the first LF
  EXPECT_TRUE(BreaksAlreadyNormal("\x81\x82\x82\x82\r\n", *sjis));
  // Lead bytes pair from the left, so the length of their run decides: four before the CR leave it
  // free, while three make it the second byte of the last character.
  EXPECT_FALSE(BreaksAlreadyNormal("\x81\x82\x82\r\n", *sjis));
}

// The limit is inclusive and applies to the normalised size: "a\nb" has 3 bytes but grows to 4,
// one over a capacity of 3.
TEST(PaneText, ExceedingTheCapacityFails) {
  test::FakeDoubleByte cp;
  EXPECT_EQ(NormalisePaneText("abcd", cp, 4), "abcd");
  EXPECT_THROW(NormalisePaneText("abcde", cp, 4), Error);
  // Normalising can push a text over the capacity.
  EXPECT_THROW(NormalisePaneText("a\nb", cp, 3), Error);
  try {
    NormalisePaneText("a\nb", cp, 3);
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
  }
}

TEST(PaneText, FileReadStopsAtTheCapacity) {
  ScratchFolder folder;
  test::FakeDoubleByte cp;
  const std::string name = folder.file("big.qem");
  WriteBytes(name, std::string(3 << 20, 'x'));
  EXPECT_THROW(ReadPaneText(name, cp, 1 << 20), Error);
  EXPECT_EQ(ReadPaneText(name, cp, 4 << 20).size(), std::size_t{3} << 20);
  // Text after a NUL does not count against the capacity.
  WriteBytes(name, std::string("a\nb") + std::string(1, '\0') + std::string(3 << 20, 'x'));
  EXPECT_EQ(ReadPaneText(name, cp, 1 << 20), "a\r\nb");
}

TEST(PaneText, FileReadIsTheNormalisedFileText) {
  ScratchFolder folder;
  const auto ansi = MakeCodePage("1252");
  const std::string name = folder.file("read.qem");
  // With one byte less in front, the CR is the last byte of the first mebibyte and the LF the
  // first of the next, so a pair split there must still count as one break.
  const std::string mega(std::size_t{1} << 20, 'x');
  // Already normal, lone breaks, a CR LF and a NUL across the read chunks.
  const std::string samples[] = {
      "",
      "a\r\nb\r\n",
      "a\nb",
      "a\rb\r\n",
      "\n\r\n\r",
      "a\r\n\nb",
      "\r\n",
      "a\r\r\nb",
      "a\r\n\r\n",
      mega + "\r\n" + mega,
      mega.substr(1) + "\r\n" + mega,
      mega + "a\r\nb" + std::string(1, '\0') + "c\nd",
  };
  for (const std::string& bytes : samples) {
    WriteBytes(name, bytes);
    EXPECT_EQ(ReadPaneText(name, *ansi), NormalisePaneText(bytes, *ansi)) << bytes.size();
  }
  // In a double-byte page a CR or LF after a lead byte is no break.
  const auto sjis = MakeCodePage("932");
  for (const std::string bytes :
       {"\x82\x81\r\na\r\n", "\x82\r\n", "a\x82\n\r\n", "\x82\x82\r\n", "\x82\x81\r\n\x82"}) {
    WriteBytes(name, bytes);
    EXPECT_EQ(ReadPaneText(name, *sjis), NormalisePaneText(bytes, *sjis))
        << testing::PrintToString(bytes);
  }
  WriteBytes(name, "ab\r\n");
  EXPECT_EQ(ReadPaneText(name, *ansi, 4), "ab\r\n");
  // Text that needs no change is held to the capacity too: 4 bytes fit in 4 but not in 3.
  EXPECT_THROW(ReadPaneText(name, *ansi, 3), Error);
}

TEST(PaneText, MissingFileCannotOpen) {
  ScratchFolder folder;
  test::FakeDoubleByte cp;
  const std::string name = folder.file("gone.qem");
  try {
    ReadPaneText(name, cp);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
  }
}

TEST(PaneText, SetFromFileHoldsTheLinesOfTheReadingRule) {
  test::FakeDoubleByte cp;
  const std::string samples[] = {"", "\r\n", "a", "a\r\n", "a\n\rb", "a\r\r\nb\n", "x\ry\r\n\r\n"};
  for (const auto& bytes : samples) {
    // Kept in a variable because the pane lines are views, which must not outlive their text. For
    // "a\n\rb" it holds "a\r\n\r\nb", giving a, an empty line and b.
    const std::string text = NormalisePaneText(bytes, cp);
    const auto paneLines = PaneLines(text);
    EXPECT_EQ(LineList(paneLines.begin(), paneLines.end()), SplitIntoLines(bytes)) << bytes;
  }
}

TEST(PaneLines, CountsPiecesBetweenBreaks) {
  struct {
    std::string text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\n", {"a\rb\nc"}},  // only CR LF breaks a pane line
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaneLines(c.text), c.lines) << c.text;
    EXPECT_EQ(PaneLineCount(c.text), c.lines.size());
  }
  const std::string longLine(1 << 20, 'q');
  EXPECT_EQ(PaneLines(longLine + "\r\n").at(0), longLine);
}

TEST(PaneLines, AppendAddsLineAndBreak) {
  std::string text;
  AppendPaneLine(text, "a");
  AppendPaneLine(text, "");
  AppendPaneLine(text, "b");
  EXPECT_EQ(text, "a\r\n\r\nb\r\n");
  // Text that does not end in a break gets one first, so the new line is not joined to the old;
  // empty text gets none in front.
  std::string typed = "no break";
  AppendPaneLine(typed, "c");
  EXPECT_EQ(typed, "no break\r\nc\r\n");
}

}  // namespace
}  // namespace qem

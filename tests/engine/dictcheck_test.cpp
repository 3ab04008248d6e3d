/*
 * Runs the dictionary checker on small dictionaries and compares what it reports with lists
 * written by hand. A helper builds the code page, calls the checker and reduces its findings to
 * kind, line and earlier line; an equality made for the tests then compares them in order, so a
 * missing, extra or misplaced finding fails. Lines count from zero in these lists. The last test
 * calls the checker directly, because it needs the findings themselves to compare their wording,
 * where lines count from one.
 */
#include "core/dictcheck.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qem {
namespace {

using Kind = DictionaryFindingKind;

struct Expected {
  Kind kind;
  std::size_t line;
  // Set to 0 in the tables for kinds that refer to no other line; the comparison ignores it there.
  std::size_t earlierLine;
};

// The raw file bytes go in beside the split lines and are needed only for NUL bytes; left empty,
// the check sees the lines alone.
std::vector<Expected> Check(const LineList& dictionary, const char* codePageName = "1252",
                            std::string_view fileBytes = {}) {
  const auto codePage = MakeCodePage(codePageName);
  std::vector<Expected> found;
  for (const auto& f : CheckDictionary(dictionary, *codePage, fileBytes)) {
    found.push_back({f.kind, f.line, f.earlierLine});
  }
  return found;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the terminator the compiler adds, hence N - 1; the length must be given, since
  // building from the pointer alone would stop at the first NUL. "\0a - b" has N = 7 and gives 6
  // bytes.
  return std::string(literal, N - 1);
}

// The earlier line counts only for repeats and shadowing. For other kinds two findings are equal
// whatever it holds, so the checker's value there is not pinned down.
bool operator==(const Expected& a, const Expected& b) {
  const bool hasEarlier =
      a.kind == Kind::Repeated || a.kind == Kind::RepeatedIgnoringCase || a.kind == Kind::Shadowed;
  return a.kind == b.kind && a.line == b.line && (!hasEarlier || a.earlierLine == b.earlierLine);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected; without it a failure would show the struct as raw bytes.
void PrintTo(const Expected& e, std::ostream* out) {
  *out << "{kind " << static_cast<int>(e.kind) << ", line " << e.line << ", earlier "
       << e.earlierLine << "}";
}

TEST(CheckDictionary, FindsEachKindOnADictionaryBuiltForIt) {
  struct {
    const char* what;
    LineList dictionary;
    std::vector<Expected> findings;
  } cases[] = {
      {"clean", {"ab - x", "cd - y", "e - "}, {}},
      {"no separator",
       {"ab - x", "abc", "a-b"},
       {{Kind::NoSeparator, 1, 0}, {Kind::NoSeparator, 2, 0}}},
      {"empty line", {"", "a - b"}, {{Kind::NoSeparator, 0, 0}}},
      {"empty key", {" - x", "a - b"}, {{Kind::EmptyKey, 0, 0}}},
      {"key holding a line break",
       {"a\r\nb - x", "c\n - y"},
       {{Kind::KeyHoldsLineBreak, 0, 0}, {Kind::KeyHoldsLineBreak, 1, 0}}},
      {"repeated", {"ab - x", "cd - y", "ab - x"}, {{Kind::Repeated, 2, 0}}},
      {"repeated without regard to case",
       {"ab - x", "AB - X"},
       {{Kind::RepeatedIgnoringCase, 1, 0}}},
      {"shadowed", {"b - x", "abc - y"}, {{Kind::Shadowed, 1, 0}}},
      {"shadowed by the earliest", {"c - 1", "b - 2", "abc - y"}, {{Kind::Shadowed, 2, 0}}},
      {"shadowed without regard to case", {"B - x", "abc - y"}, {{Kind::Shadowed, 1, 0}}},
      {"same key, other replacement", {"ab - x", "ab - y"}, {{Kind::Shadowed, 1, 0}}},
      {"a later key inside an earlier one is fine", {"abc - y", "b - x"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.dictionary), c.findings) << c.what;
}

// Key and replacement both differ in case here, so the replacement must be folded too; with only
// the key folded, the pair would be shadowed instead.
TEST(CheckDictionary, FoldsCaseByTheCodePage) {
  // Cyrillic "а - б" and "А - Б" are one entry to add-if-absent in 1251.
  EXPECT_EQ(Check({"\xE0 - \xE1", "\xC0 - \xC1"}, "1251"),
            (std::vector<Expected>{{Kind::RepeatedIgnoringCase, 1, 0}}));
}

// A plain byte search would find " - " at offset 1 and take the lone lead byte as the key.
TEST(CheckDictionary, SeparatorInsideACharacterIsNoSeparator) {
  // In 932 the space after a lead byte is its trail byte.
  EXPECT_EQ(Check({"\x82 - x"}, "932"), (std::vector<Expected>{{Kind::NoSeparator, 0, 0}}));
}

TEST(CheckDictionary, OrdersFindingsByLine) {
  EXPECT_EQ(Check({"q", "ab - 1", "ab - 1", " - z", "abc - 2"}),
            (std::vector<Expected>{{Kind::NoSeparator, 0, 0},
                                   {Kind::Repeated, 2, 1},
                                   {Kind::EmptyKey, 3, 0},
                                   {Kind::Shadowed, 4, 1}}));
}

// The first separator splits the line, so "ab  - x" has the key "ab " with a space at its end. One
// line can give two findings, as with spaces on both sides, and their order is part of the
// expectation.
TEST(CheckDictionary, FindsWhatMakesALineMeanOtherThanItSeems) {
  struct {
    const char* what;
    LineList dictionary;
    std::vector<Expected> findings;
  } cases[] = {
      {"byte order mark before the first key",
       {"\xEF\xBB\xBF"
        "ab - x",
        "cd - y"},
       {{Kind::ByteOrderMark, 0, 0}}},
      {"byte order mark elsewhere is text",
       {"ab - x",
        "\xEF\xBB\xBF"
        "cd - y"},
       {}},
      {"space ending the key", {"ab  - x"}, {{Kind::SpaceBesideSeparator, 0, 0}}},
      {"space beginning the replacement", {"ab -  x"}, {{Kind::SpaceBesideSeparator, 0, 0}}},
      {"a replacement of spaces is meant", {"ab -  ", "cd -   "}, {}},
      {"spaces inside and before the key are text", {" ab - x", "a b - x y"}, {}},
      {"space ending the replacement", {"ab - x ", "cd - y"}, {{Kind::TrailingSpace, 0, 0}}},
      {"spaces on both sides",
       {"ab  -  x  "},
       {{Kind::SpaceBesideSeparator, 0, 0}, {Kind::TrailingSpace, 0, 0}}},
      {"comment-like live entry",
       {"# note - x", "#x - y"},
       {{Kind::LooksLikeComment, 0, 0}, {Kind::LooksLikeComment, 1, 0}}},
      {"a comment without a separator converts nothing", {"# a note"}, {{Kind::NoSeparator, 0, 0}}},
      {"a hash inside a line is text", {"a#b - x", "c - #"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.dictionary), c.findings) << c.what;
}

TEST(CheckDictionary, FindsTheLineOfANulByteInTheFile) {
  struct {
    std::string bytes;
    std::size_t line;
  } cases[] = {
      {Bytes("a - b\r\nc - d\0e - f\r\n"), 1},
      {Bytes("a - b\r\n\0c - d"), 1},
      {Bytes("\0a - b"), 0},
      {Bytes("a - b\nc\rd\r\n\0"), 3},
  };
  for (const auto& c : cases) {
    const LineList lines = SplitIntoLines(c.bytes);
    const auto found = Check(lines, "1252", c.bytes);
    ASSERT_FALSE(found.empty()) << ::testing::PrintToString(c.bytes);
    // Findings of other kinds may come with the NUL's, so it is searched for by kind and the rest
    // are left unchecked.
    const auto nul = std::find_if(found.begin(), found.end(),
                                  [](const Expected& e) { return e.kind == Kind::NulByte; });
    ASSERT_NE(nul, found.end()) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(nul->line, c.line) << ::testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(Check({"a - b"}, "1252", "a - b\r\n"), std::vector<Expected>{});
}

TEST(CheckDictionary, AKeyInsideAnotherOnlyAtATrailByteShadowsNothing) {
  // 932: "\" is the trail byte of 0x95 0x5C; UTF-8: 0xA9 is the second byte of U+00A9.
  EXPECT_EQ(Check({"\\ - /", "\x95\x5C - X"}, "932"), std::vector<Expected>{});
  EXPECT_EQ(Check({"\xA9 - x", "\xC2\xA9 - C"}, "utf-8"), std::vector<Expected>{});
  // The earliest key inside is at a trail byte, a later one at a character start.
  EXPECT_EQ(Check({"\\ - /", "a - y", "a\x95\x5C - X"}, "932"),
            (std::vector<Expected>{{Kind::Shadowed, 2, 1}}));
  // The key's byte 0x5C occurs at offset 2 as a trail byte and at offset 3 as a character, so the
  // search must go on after turning down the first.
  EXPECT_EQ(Check({"\\ - /", "x\x95\x5C\\ - X"}, "932"),
            (std::vector<Expected>{{Kind::Shadowed, 1, 0}}));
}

TEST(CheckDictionary, LinesSharingAnUpperCaseFormAreNotComparedPairwise) {
  // Under the root rules of 1254, i and dotless i (0xFD) are both I in upper
  // case but differ without regard to case: 2^12 lines with one upper-case
  // form, none repeating another. Pairwise this took seconds.
  LineList dictionary;
  // Bit b chooses the letter at position b: 0 gives i, 1 gives dotless i.
  for (unsigned bits = 0; bits < 4096; ++bits) {
    std::string key;
    for (int b = 0; b < 12; ++b) key += (bits >> b & 1) ? '\xFD' : 'i';
    dictionary.push_back(key + " - x");
  }
  dictionary.push_back(dictionary[5]);
  dictionary.push_back("I" + dictionary[6].substr(1));  // line 6 begins with i, then two dotless
  const auto found = Check(dictionary, "1254");
  const auto repeats = std::count_if(found.begin(), found.end(), [](const Expected& e) {
    return e.kind == Kind::Repeated || e.kind == Kind::RepeatedIgnoringCase;
  });
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(found.back(), (Expected{Kind::RepeatedIgnoringCase, 4097, 6}));
}

TEST(DescribeFinding, NamesTheEarlierLineFromOne) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = {"b - x", "abc - y", "abc - y", "AbC - Y"};
  const auto findings = CheckDictionary(dictionary, *codePage);
  // Must stop the test on a mismatch, since the code below indexes three findings.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(DescribeFinding(findings[0], dictionary, *codePage),
            "shadowed by line 1, whose key \"b\" occurs inside this key: the entry only matches "
            "text that replacements from that line on create");
  EXPECT_EQ(DescribeFinding(findings[1], dictionary, *codePage), "repeats line 2");
  EXPECT_EQ(DescribeFinding(findings[2], dictionary, *codePage),
            "repeats line 2 without regard to case");
}

}  // namespace
}  // namespace qem

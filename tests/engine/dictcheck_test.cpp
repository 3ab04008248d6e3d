#include "core/dictcheck.h"

#include <gtest/gtest.h>

namespace qem {
namespace {

using Kind = DictionaryFindingKind;

struct Expected {
  Kind kind;
  std::size_t line;
  std::size_t earlierLine;
};

std::vector<Expected> Check(const LineList& dictionary, const char* codePageName = "1252") {
  const auto codePage = MakeCodePage(codePageName);
  std::vector<Expected> found;
  for (const auto& f : CheckDictionary(dictionary, *codePage)) {
    found.push_back({f.kind, f.line, f.earlierLine});
  }
  return found;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.kind == b.kind && a.line == b.line &&
         (a.kind == Kind::NoSeparator || a.kind == Kind::EmptyKey ||
          a.kind == Kind::KeyHoldsLineBreak || a.earlierLine == b.earlierLine);
}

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

TEST(CheckDictionary, FoldsCaseByTheCodePage) {
  // Cyrillic "а - б" and "А - Б" are one entry to add-if-absent in 1251.
  EXPECT_EQ(Check({"\xE0 - \xE1", "\xC0 - \xC1"}, "1251"),
            (std::vector<Expected>{{Kind::RepeatedIgnoringCase, 1, 0}}));
}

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

TEST(DescribeFinding, NamesTheEarlierLineFromOne) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = {"b - x", "abc - y", "abc - y", "AbC - Y"};
  const auto findings = CheckDictionary(dictionary, *codePage);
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

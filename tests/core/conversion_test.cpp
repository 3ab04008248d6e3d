#include "core/conversion.h"

#include "core/dictionary.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qem {
namespace {

std::string Convert(const std::string& sourcePane, const LineList& dic, const CodePage& cp) {
  std::string result;
  ConvertPaneText(sourcePane, dic, cp, result);
  return result;
}

TEST(ReplaceAllIgnoreCase, MatchesWithoutCaseLeftToRightWithoutOverlap) {
  const auto cp = MakeCodePage("1252");
  // In "aaa" the key "aa" matches at 0 and the search goes on at 2, where a single "a" is left,
  // giving "xa". An empty key matches nowhere.
  struct {
    std::string text, key, replacement, result;
  } cases[] = {
      {"aaaa", "aa", "x", "xx"},
      {"aaa", "aa", "x", "xa"},
      {"xAbyaBz", "ab", "Q", "xQyQz"},
      {"a", "a", "aa", "aa"},
      {"xXyx", "x", "", "y"},
      {"abc", "", "zz", "abc"},
      {"", "a", "b", ""},
      {"KeepCase", "case", "CASE?", "KeepCASE?"},
      {"\xE9t\xC9", "\xC9", "e", "ete"},  // é and É fold in 1252
      {"stra\xDF"
       "e",
       "STRASSE", "x",
       "stra\xDF"
       "e"},  // lengths never change
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllIgnoreCase(c.text, c.key, c.replacement, *cp), c.result)
        << c.text << " / " << c.key;
  }
}

TEST(ReplaceAllIgnoreCase, ReplacementIsNotSearchedAgain) {
  const auto cp = MakeCodePage("1252");
  // The search resumes behind the inserted "aa", at "b"; searching the replacement again would
  // never end.
  EXPECT_EQ(ReplaceAllIgnoreCase("ab", "a", "aa", *cp), "aab");
  EXPECT_EQ(ReplaceAllIgnoreCase("aXa", "a", "A", *cp), "AXA");
}

TEST(ReplaceAllIgnoreCase, FoldsCyrillicIn1251) {
  // Folding follows the code page: CC C8 D0 and CC E8 F0 both meet the key EC E8 F0.
  const auto cp = MakeCodePage("1251");
  // key "мир" in lower case meets "МИР" and "Мир" in the text
  EXPECT_EQ(ReplaceAllIgnoreCase("\xCC\xC8\xD0 \xCC\xE8\xF0", "\xEC\xE8\xF0", "peace", *cp),
            "peace peace");
}

TEST(ReplaceAllIgnoreCase, FoldsFullWidthAndGreekIn932) {
  const auto cp = MakeCodePage("932");
  // full-width "ａ" (82 81) matches "Ａ" (82 60); Greek "α" (83 BF) matches "Α" (83 9F)
  EXPECT_EQ(ReplaceAllIgnoreCase("\x82\x60\x83\x9F", "\x82\x81", "a", *cp), "a\x83\x9F");
  EXPECT_EQ(ReplaceAllIgnoreCase("\x82\x60\x83\x9F", "\x83\xBF", "b", *cp),
            "\x82\x60"
            "b");
  // 'a' as the trail byte of 0x82 0x61 is not the letter a
  EXPECT_EQ(ReplaceAllIgnoreCase("\x82"
                                 "aA",
                                 "a", "x", *cp),
            "\x82"
            "ax");
}

// UTF-8 folds by one rule in every build: a key written with final sigma
// or a title-case digraph matches the capitals, a micro sign matches mu.
TEST(ReplaceAllIgnoreCase, FoldsUtf8ByOneRule) {
  const auto cp = MakeCodePage("utf-8");
  struct {
    std::string text, key, replacement, result;
  } cases[] = {
      {"\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
       "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "word", "word word"},  // ΛΌΓΟΣ λόγος
      {"\xC7\x84"
       "ep \xC7\x85"
       "ep",
       "\xC7\x86"
       "ep",
       "x", "x x"},                                // Ǆ ǅ ǆ
      {"5 \xCE\x9Cm", "\xC2\xB5m", "um", "5 um"},  // Μ µ
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllIgnoreCase(c.text, c.key, c.replacement, *cp), c.result) << c.key;
  }
}

TEST(ConvertPaneText, AppliesEveryEntryInDictionaryOrder) {
  const auto cp = MakeCodePage("1252");
  // An entry sees what the earlier ones left: "a" becomes "b" and then "c", but with the entries
  // swapped "b - c" finds nothing yet and the result stays "b". Each line of the result ends in CR
  // LF, even where the source's last line has no break, while an empty source has no lines and
  // gives nothing.
  struct {
    const char* what;
    LineList dic;
    std::string source, result;
  } cases[] = {
      {"empty source", {"a - b"}, "", ""},
      {"empty dictionary", {}, "Ab\r\n\r\ncd", "Ab\r\n\r\ncd\r\n"},
      {"cascade", {"a - b", "b - c"}, "a", "c\r\n"},
      {"order matters", {"b - c", "a - b"}, "a", "b\r\n"},
      {"earlier entry uses up text", {"ab - x", "bc - y"}, "abc", "xc\r\n"},
      {"no separator changes nothing", {"abc", "a-b"}, "abc a-b", "abc a-b\r\n"},
      {"empty replacement deletes", {"x - "}, "xXaxX", "a\r\n"},
      {"line by line", {"ab - Q"}, "xAby\r\naBz\r\n", "xQy\r\nQz\r\n"},
      {"no endless growth", {"a - aa"}, "a", "aa\r\n"},
      {"empty lines stay", {"a - b"}, "\r\n\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.source, c.dic, *cp), c.result) << c.what;
}

TEST(ConvertPaneText, KeysWithLineBreaksNeverMatch) {
  const auto cp = MakeCodePage("1252");
  // A key is looked for within one line, so one that spans a break cannot be found.
  EXPECT_EQ(Convert("a\r\nb", {"a\r\nb - x"}, *cp), "a\r\nb\r\n");
  // A replacement may bring a break; it is written as it stands, and the line's own CR LF follows
  // after the "b".
  EXPECT_EQ(Convert("ab", {"a - 1\r\n2"}, *cp), "1\r\n2b\r\n");
}

TEST(ConvertPaneText, CapacityStopKeepsTheLinesDoneBefore) {
  const auto cp = MakeCodePage("1252");
  std::string result;
  try {
    // "ab" becomes "abbb", six bytes with its break. Two lines fill the capacity of 12 exactly,
    // which is still allowed; the third would need 18.
    ConvertPaneText("ab\r\nab\r\nab\r\n", {"b - bbb"}, *cp, result, 12);
    FAIL() << "no capacity stop";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Text exceeds memo capacity");
  }
  EXPECT_EQ(result, "abbb\r\nabbb\r\n");
}

TEST(ConvertPaneText, ExplodingDictionaryStopsWithinTheCapacity) {
  const auto cp = MakeCodePage("1252");
  // Every entry doubles the letters, so four would grow to 4 times 2^40 bytes. The stop has to
  // come while the line is growing, not once it is finished.
  const LineList dic(40, "a - aa");
  std::string result;
  EXPECT_THROW(ConvertPaneText("x\r\naaaa\r\n", dic, *cp, result, 1 << 20), Error);
  // Nothing of the line that failed is left in the result.
  EXPECT_EQ(result, "x\r\n");
}

TEST(ConvertPaneText, SourceWithLoneBreaksInsideLinesKeepsThem) {
  const auto cp = MakeCodePage("1252");
  // A pane breaks lines at CR LF only; a lone LF typed in stays inside its line.
  EXPECT_EQ(Convert("a\nb\r\n", {"a - x"}, *cp), "x\nb\r\n");
}

}  // namespace
}  // namespace qem

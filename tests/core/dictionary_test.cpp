/*
 * Covers the dictionary from single lines to the file: splitting a line into key and replacement,
 * finding text and keys, adding lines, and loading and saving. The lookups work on lists in
 * memory, the file tests in a scratch folder. Double-byte and UTF-8 pages are used to show that
 * positions count only where a character starts.
 */
#include "core/dictionary.h"

#include "platform/errors.h"
#include "test_support.h"

namespace qem {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

std::unique_ptr<CodePage> Cp1252() { return MakeCodePage("1252"); }

TEST(SplitDictionaryLine, KeyAndReplacementAroundTheFirstSeparator) {
  const auto cp = Cp1252();
  // The first " - " splits the line, so "a - b - c" has the replacement "b - c". Without a
  // separator the key is empty and the replacement is the line less its first two characters: "a
  // -b" leaves "-b", and "q" leaves nothing.
  struct {
    std::string line, key, replacement;
  } cases[] = {
      {"ab - xy", "ab", "xy"},
      {"a  - b", "a ", "b"},  // spaces are significant
      {"a - b - c", "a", "b - c"},
      {" - x", "", "x"},
      {"x - ", "x", ""},
      {"", "", ""},
      {"noseparator", "", "separator"},  // the line without two characters
      {"a-b", "", "b"},
      {"q", "", ""},
      {"a -b", "", "-b"},
  };
  for (const auto& c : cases) {
    const DictionaryEntry entry = SplitDictionaryLine(c.line, *cp);
    EXPECT_EQ(entry.key, c.key) << c.line;
    EXPECT_EQ(entry.replacement, c.replacement) << c.line;
  }
}

TEST(SplitDictionaryLine, NoSeparatorSkipsWholeDoubleByteCharacters) {
  test::FakeDoubleByte cp;
  // The two characters dropped are four bytes here; dropping two bytes would leave 82 A2 in front
  // of "xyz".
  EXPECT_EQ(SplitDictionaryLine("\x82\xA0\x82\xA2xyz", cp).replacement, "xyz");
}

TEST(FindSubstring, FirstOccurrenceByteForByte) {
  const auto cp = Cp1252();
  // An empty pattern is reported as not found, not as a match at 0, and case matters, unlike in
  // the conversion.
  struct {
    std::string text, pattern;
    std::size_t pos;
  } cases[] = {
      {"abcabc", "bc", 1},
      {"abc", "", std::string::npos},
      {"", "a", std::string::npos},
      {"abc", "abcd", std::string::npos},
      {"aBc", "bc", std::string::npos},
      {"\xE9t\xE9", "\xE9", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSubstring(c.text, c.pattern, *cp), c.pos) << c.text;
}

TEST(FindSubstring, PassesOverOccurrencesStartingOnATrailByte) {
  test::FakeDoubleByte dbcs;
  // 0x82 0x81 is one character; the pattern 0x81 0x82 would start on its trail byte.
  EXPECT_EQ(FindSubstring("\x82\x81\x82\x60", "\x81\x82", dbcs), std::string::npos);
  // Here 82 81 ends at offset 2, so the pattern starts on a character and is found.
  EXPECT_EQ(FindSubstring("\x82\x81\x81\x82", "\x81\x82", dbcs), 2u);
  // The trail byte 'A' of 0x82 'A' is not the letter A.
  EXPECT_EQ(FindSubstring("\x82"
                          "AA",
                          "A", dbcs),
            2u);
  EXPECT_EQ(FindSubstring("\x82"
                          "A",
                          "A", dbcs),
            std::string::npos);

  const auto utf8 = MakeCodePage("utf-8");
  // U+00E9 is C3 A9; the byte A9 alone starts on a trail byte.
  EXPECT_EQ(FindSubstring("\xC3\xA9\xA9", "\xA9", *utf8), 2u);
  EXPECT_EQ(FindSubstring("\xC3\xA9", "\xA9", *utf8), std::string::npos);
  // Bytes outside a well-formed sequence stand alone.
  EXPECT_EQ(FindSubstring("\xC3(\xA9", "\xA9", *utf8), 2u);
}

TEST(FindByKey, MatchesWholeKeysWithCase) {
  const auto cp = Cp1252();
  // "ABC" differs in case and is passed over; of the two "abc" lines the first wins, which gives
  // index 1.
  const LineList dic{"ABC - x", "abc - y", "abc - z", "", "ab - w"};
  auto match = FindByKey(dic, "abc", *cp);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->index, 1u);
  EXPECT_EQ(match->replacement, "y");
  EXPECT_FALSE(FindByKey(dic, "Abc", *cp));
  EXPECT_FALSE(FindByKey(dic, "abc ", *cp));
  // An empty text matches the first line with an empty key.
  match = FindByKey(dic, "", *cp);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->index, 3u);
  EXPECT_EQ(match->replacement, "");
}

TEST(AddIfAbsent, ComparesWholeLinesWithoutCaseByTheLocale) {
  const auto cp = MakeCodePage("1251");
  LineList dic{"abc - x", "\xE0\xE1\xE2 - \xE3"};  // Cyrillic "абв - г"
  EXPECT_FALSE(AddIfAbsent(dic, "ABC - X", *cp));
  EXPECT_FALSE(AddIfAbsent(dic, "\xC0\xC1\xC2 - \xC3", *cp));  // "АБВ - Г"
  // The key is there already, but the whole line differs, so it is added as a second entry.
  EXPECT_TRUE(AddIfAbsent(dic, "ABC - z", *cp));
  EXPECT_TRUE(AddIfAbsent(dic, "abc", *cp));
  // Refused lines leave no trace, and added ones go last with their case kept.
  EXPECT_EQ(dic, (LineList{"abc - x", "\xE0\xE1\xE2 - \xE3", "ABC - z", "abc"}));
}

TEST(DictionaryFile, LoadAndSaveKeepEveryLineInPlace) {
  ScratchFolder folder;
  const std::string name = folder.file("dic.txt");
  // Mixes LF, CR LF and a lone CR, and leaves the last line without a break; each of them ends a
  // line, and the empty line counts.
  WriteBytes(name, "a - b\n\nno separator\r\nx - y - z\r - w");
  LineList dic{"old"};
  // Loading replaces what the list held, so "old" is gone.
  LoadDictionary(dic, name);
  EXPECT_EQ(dic, (LineList{"a - b", "", "no separator", "x - y - z", " - w"}));
  dic.push_back(MakeDictionaryLine("k", "v"));
  SaveDictionary(dic, name);
  // Saving ends every line with CR LF, whatever break it was loaded with.
  EXPECT_EQ(ReadBytes(name), "a - b\r\n\r\nno separator\r\nx - y - z\r\n - w\r\nk - v\r\n");
}

TEST(DictionaryFile, MissingFileFailsWithItsFullName) {
  ScratchFolder folder;
  const std::string name = folder.file("dic.txt");
  LineList dic;
  try {
    LoadDictionary(dic, name);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
  }
  EXPECT_TRUE(dic.empty());
  // An empty list is saved as no bytes at all, not as one empty line.
  SaveDictionary(dic, name);
  EXPECT_EQ(ReadBytes(name), "");
}

}  // namespace
}  // namespace qem

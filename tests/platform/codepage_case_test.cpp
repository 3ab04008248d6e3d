// Locale upper-casing and comparison without case.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/codepage.h"

namespace qem {
namespace {

struct UpperCase {
  const char* codePage;
  const char* language;
  std::string text;
  std::string upper;
};

class UpperTest : public testing::TestWithParam<UpperCase> {};

TEST_P(UpperTest, UpperCasesByTheLocale) {
  const UpperCase& c = GetParam();
#ifdef _WIN32
  // The system's case table leaves final sigma, and dotless i outside the
  // Turkic rules, as they are.
  if (c.text == "\xE1\xF9\xF2" || c.text == "i\xFD") GTEST_SKIP() << "system case table";
#endif
  const auto codePage = MakeCodePage(c.codePage, c.language);
  EXPECT_EQ(testing::PrintToString(codePage->upper(c.text)), testing::PrintToString(c.upper))
      << c.codePage << "/" << c.language << " " << testing::PrintToString(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, UpperTest,
    testing::Values(UpperCase{"1252", "", "abcxyz", "ABCXYZ"},
                    UpperCase{"1252", "", "\xE0\xE9\xFE", "\xC0\xC9\xDE"},  // à é þ
                    UpperCase{"1252", "", "\xFF", "\x9F"},                  // ÿ -> Ÿ
                    UpperCase{"1252", "", "\x9A\x9C\x9E", "\x8A\x8C\x8E"},  // š œ ž
                    UpperCase{"1252", "", "\xB5", "\xB5"},  // µ: capital mu is not in 1252
                    UpperCase{"1252", "", "\xDF", "\xDF"},  // ß has no one-letter capital here
                    UpperCase{"1252", "",
                              "\xF7\xD7"
                              "1-[",
                              "\xF7\xD7"
                              "1-["},
                    UpperCase{"1252", "tr", "i", "i"}));  // İ is not in 1252: i stays

INSTANTIATE_TEST_SUITE_P(
    OtherSingleBytePages, UpperTest,
    testing::Values(UpperCase{"1251", "ru", "\xE0\xFF\xB8", "\xC0\xDF\xA8"},  // а я ё
                    UpperCase{"1251", "uk", "\x90\xBF\xB4", "\x80\xAF\xA5"},  // ђ ї ґ
                    UpperCase{"1254", "tr", "i", "\xDD"},                     // i -> İ
                    UpperCase{"1254", "tr", "\xFD", "I"},                     // ı -> I
                    UpperCase{"1254", "az", "i", "\xDD"}, UpperCase{"1254", "", "i\xFD", "II"},
                    UpperCase{"1253", "el", "\xE1\xF9\xF2", "\xC1\xD9\xD3"},  // α ω ς
                    UpperCase{"1253", "el", "\xDC", "\xA2"},                  // ά -> Ά
                    UpperCase{"1253", "el", "\xC0", "\xC0"},                  // ΐ has no capital
                    UpperCase{"koi8-r", "ru", "\xC1\xD1", "\xE1\xF1"},        // а я
                    UpperCase{"iso-8859-5", "ru", "\xD0", "\xB0"}));          // а

INSTANTIATE_TEST_SUITE_P(
    DoubleBytePages, UpperTest,
    testing::Values(UpperCase{"932", "ja", "\x82\x81", "\x82\x60"},  // full-width a -> Ａ
                    UpperCase{"932", "ja", "\x83\xBF", "\x83\x9F"},  // α -> Α
                    UpperCase{"932", "ja", "\x84\x70", "\x84\x40"},  // а -> А
                    UpperCase{"932", "ja", "\xB1\xDF", "\xB1\xDF"},  // half-width katakana
                    UpperCase{"932", "ja", "a\x82", "A\x82"},        // lone lead byte at the end
                    UpperCase{"932", "ja",
                              "\x82"
                              "a",
                              "\x82"
                              "a"},  // 'a' here is a trail byte
                    UpperCase{"936", "zh",
                              "\xA3\xE1"
                              "b",
                              "\xA3\xC1"
                              "B"},
                    UpperCase{"936", "zh", "\xA6\xC1", "\xA6\xA1"},  // α -> Α
                    UpperCase{"949", "ko", "\xA3\xE1", "\xA3\xC1"},
                    UpperCase{"950", "zh", "\xA3\x5C", "\xA3\x44"}));  // α -> Α

INSTANTIATE_TEST_SUITE_P(
    Utf8, UpperTest,
    testing::Values(UpperCase{"utf-8", "", "abc\xC3\xA9", "ABC\xC3\x89"},    // é
                    UpperCase{"utf-8", "", "\xC3\x9F", "\xC3\x9F"},          // ß stays
                    UpperCase{"utf-8", "", "\xC7\x86", "\xC7\x84"},          // ǆ -> Ǆ
                    UpperCase{"utf-8", "", "\xC5\xBF", "\xC5\xBF"},          // ſ -> S would shrink
                    UpperCase{"utf-8", "tr", "i", "i"},                      // İ would grow
                    UpperCase{"utf-8", "tr", "\xC4\xB1", "\xC4\xB1"},        // ı -> I would shrink
                    UpperCase{"utf-8", "", "\xEF\xBD\x81", "\xEF\xBC\xA1"},  // full-width a
                    UpperCase{"utf-8", "", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // Deseret
                    UpperCase{"utf-8", "",
                              "\xFF"
                              "a\xC3",
                              "\xFF"
                              "A\xC3"},  // invalid bytes stay
                    UpperCase{"utf-8", "",
                              "\xC3"
                              "a",
                              "\xC3"
                              "A"},
                    UpperCase{"utf-8", "", "\xD0\xB0\xD1\x8F", "\xD0\x90\xD0\xAF"}));  // а я

TEST(Upper, TableForSingleBytePagesOnly) {
  const auto ansi = MakeCodePage("1252");
  ASSERT_NE(ansi->upperTable(), nullptr);
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(static_cast<unsigned char>(ansi->upper(one)[0]),
              (*ansi->upperTable())[static_cast<std::size_t>(b)]);
  }
  EXPECT_EQ(MakeCodePage("932")->upperTable(), nullptr);
  EXPECT_EQ(MakeCodePage("utf-8")->upperTable(), nullptr);
}

TEST(Upper, NeverChangesTheLengthOrTheCharacterStructure) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const char* name : {"1252", "1251", "1253", "874", "932", "936", "949", "950", "utf-8"}) {
    for (const char* language : {"", "tr"}) {
      const auto codePage = MakeCodePage(name, language);
      for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(round % 40), '\0');
        for (char& c : text) c = static_cast<char>(byte(random));
        const std::string upper = codePage->upper(text);
        ASSERT_EQ(upper.size(), text.size()) << name;
        for (std::size_t pos = 0; pos < text.size(); pos += codePage->charLength(text, pos)) {
          ASSERT_EQ(codePage->charLength(upper, pos), codePage->charLength(text, pos))
              << name << " " << testing::PrintToString(text);
        }
      }
    }
  }
}

struct CompareCase {
  const char* codePage;
  const char* language;
  std::string a;
  std::string b;
  bool equal;
};

TEST(EqualIgnoreCase, FullFoldingOfTheNfcForms) {
  const CompareCase cases[] = {
      {"1252", "",
       "Stra\xDF"
       "e",
       "STRASSE", true},  // ß folds to ss
      {"1252", "", "abc - x", "ABC - X", true},
      {"1252", "", "abc", "abd", false},
      {"1252", "", "\xFF", "\x9F", true},  // ÿ Ÿ
      {"1252", "", "", "", true},
      {"1252", "", "a", "", false},
      {"1252", "", "a ", "a", false},
      {"1254", "tr", "i", "\xDD", true},  // i İ
      {"1254", "tr", "i", "I", false},
      {"1254", "tr", "\xFD", "I", true},  // ı I
      {"1254", "", "i", "I", true},
      {"1254", "", "i", "\xDD", false},
      {"1251", "ru", "\xEF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8\xC2\xC5\xD2", true},  // привет
      {"932", "ja", "\x82\x81", "\x82\x60", true},  // full-width a A
      {"932", "ja", "a", "\x82\x60", false},
      {"932", "ja", "\x81", "\x82", false},          // raw lead bytes
      {"utf-8", "", "\xC3\xA9", "e\xCC\x81", true},  // é, NFC and NFD
      {"utf-8", "", "\xC3\x89", "e\xCC\x81", true},  // É and NFD é
      {"utf-8", "tr", "i", "\xC4\xB0", true},        // i İ
      {"utf-8", "", "\xFF", "\xFF", true},
      {"utf-8", "", "\xFF", "\xFE", false},
      {"utf-8", "", "\xC3", "\xC3\xA9", false},
      {"utf-8", "", "\x80", "\xF3\xB0\x82\x80", false},  // a raw byte is not U+F0080
  };
  for (const CompareCase& c : cases) {
    const auto codePage = MakeCodePage(c.codePage, c.language);
    EXPECT_EQ(codePage->equalIgnoreCase(c.a, c.b), c.equal)
        << c.codePage << "/" << c.language << " " << testing::PrintToString(c.a) << " vs "
        << testing::PrintToString(c.b);
    EXPECT_EQ(codePage->equalIgnoreCase(c.b, c.a), c.equal) << "not symmetric";
  }
}

}  // namespace
}  // namespace qem

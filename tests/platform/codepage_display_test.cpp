// The display conversion to and from UTF-8 loses nothing.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "platform/codepage.h"

namespace qem {
namespace {

// Checks that text converted by toUtf8 comes back byte for byte through fromUtf8. Single-byte
// pages are tried one byte at a time, multi-byte pages with random text and with each lead and
// trail pair. Those round trips would also pass for a wrong but reversible mapping, so a table of
// known characters pins the actual values. The last test takes the other direction, where
// characters a page lacks cannot be kept.
const char* const kSingleBytePages[] = {
    "874",         "1250",        "1251",       "1252",       "1253",        "1254",
    "1255",        "1256",        "1257",       "1258",       "koi8-r",      "koi8-u",
    "866",         "iso-8859-1",  "iso-8859-2", "iso-8859-3", "iso-8859-4",  "iso-8859-5",
    "iso-8859-6",  "iso-8859-7",  "iso-8859-8", "iso-8859-9", "iso-8859-10", "iso-8859-11",
    "iso-8859-13", "iso-8859-14", "iso-8859-15"};

TEST(Display, EverySingleByteIsItsOwnCharacter) {
  for (const char* name : kSingleBytePages) {
#ifdef _WIN32
    // Windows has no conversion tables for these parts.
    if (std::string_view(name) == "iso-8859-10" || std::string_view(name) == "iso-8859-11" ||
        std::string_view(name) == "iso-8859-14") {
      continue;
    }
#endif
    const auto codePage = MakeCodePage(name);
    // Starts afresh for each page, since different pages may well share characters; only within
    // one page must the 256 results differ.
    std::set<std::string> seen;
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      const std::string utf8 = codePage->toUtf8(one);
      EXPECT_TRUE(seen.insert(utf8).second) << name << ": byte " << b << " shares its character";
      EXPECT_EQ(codePage->fromUtf8(utf8), one) << name << ": byte " << b;
      all += one;
    }
    // All 256 bytes in one string, byte 0 included, so a conversion that stops at a NUL or lets
    // neighbours affect each other fails here.
    EXPECT_EQ(codePage->fromUtf8(codePage->toUtf8(all)), all) << name;
  }
}

TEST(Display, RandomBytesRoundTripInMultiBytePages) {
  // The fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> ascii(0, 127);
  for (const char* name : {"932", "936", "949", "950", "utf-8"}) {
    const auto codePage = MakeCodePage(name);
    for (int round = 0; round < 2000; ++round) {
      // Lengths run from 0 to 63. As 64 and 3 share no factor, 2000 rounds give each length both
      // ASCII-only and full-range texts.
      std::string text(static_cast<std::size_t>(round % 64), '\0');
      // Mostly high bytes, so that valid and invalid pairs both occur often.
      for (char& c : text) c = static_cast<char>(round % 3 == 0 ? ascii(random) : byte(random));
      ASSERT_EQ(testing::PrintToString(codePage->fromUtf8(codePage->toUtf8(text))),
                testing::PrintToString(text))
          << name;
    }
  }
}

TEST(Display, EveryDoubleByteCharacterRoundTrips) {
  for (const char* name : {"932", "936", "949", "950"}) {
    const auto codePage = MakeCodePage(name);
    for (int lead = 0x80; lead < 256; ++lead) {
      if (!codePage->isLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        // Braces make a string of these two bytes; parentheses would take the first value as a
        // count.
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        // Trail bytes that form no character with the lead must come back too, not only valid
        // pairs.
        ASSERT_EQ(codePage->fromUtf8(codePage->toUtf8(pair)), pair) << name << " " << lead;
      }
    }
  }
}

struct KnownCase {
  const char* codePage;
  std::string bytes;
  std::string utf8;
};

// For the fallback, byte 0x82 becomes U+F0082, which is F3 B0 82 82 in UTF-8. A pair that is no
// character gives one such character for each of its bytes.
TEST(Display, KnownCharacters) {
  const KnownCase cases[] = {
      {"1251", "\xC0", "\xD0\x90"},         // А
      {"1251", "\xB9", "\xE2\x84\x96"},     // №
      {"1252", "\x80", "\xE2\x82\xAC"},     // €
      {"1252", "\x9F", "\xC5\xB8"},         // Ÿ
      {"1253", "\xC1", "\xCE\x91"},         // Α
      {"koi8-r", "\xE1", "\xD0\x90"},       // А
      {"866", "\x80", "\xD0\x90"},          // А
      {"866", "\x7F", "\x7F"},              // ASCII stays ASCII
      {"932", "\x82\xA0", "\xE3\x81\x82"},  // あ
      {"932", "\xB1", "\xEF\xBD\xB1"},      // half-width ｱ
      {"932", "\x5C", "\x5C"},
      {"936", "\xC4\xE3", "\xE4\xBD\xA0"},        // 你
      {"949", "\xB0\xA1", "\xEA\xB0\x80"},        // 가
      {"950", "\xA4\x40", "\xE4\xB8\x80"},        // 一
      {"utf-8", "\xFF\xC3\xA9", "\xFF\xC3\xA9"},  // as it is
      // Bytes that are not characters become U+F0000 + byte.
      {"932", "\x82", "\xF3\xB0\x82\x82"},                      // a lead byte at the end
      {"932", "\x81\x20", "\xF3\xB0\x82\x81\xF3\xB0\x80\xA0"},  // a pair that is no character
      {"1253", "\xD2", "\xF3\xB0\x83\x92"},                     // undefined in 1253
  };
  for (const KnownCase& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    EXPECT_EQ(testing::PrintToString(codePage->toUtf8(c.bytes)), testing::PrintToString(c.utf8))
        << c.codePage;
    EXPECT_EQ(testing::PrintToString(codePage->fromUtf8(c.utf8)), testing::PrintToString(c.bytes))
        << c.codePage;
  }
}

TEST(Display, UnrepresentableCharactersBecomeQuestionMarks) {
  const auto ansi = MakeCodePage("1252");
  // One question mark stands for the whole character, not for each of its two UTF-8 bytes. The
  // literal is split because "\x90b" would be read as a single hex escape.
  EXPECT_EQ(ansi->fromUtf8("a\xD0\x90"
                           "b"),
            "a?b");                        // Cyrillic А
  EXPECT_EQ(ansi->fromUtf8("\xFF"), "?");  // not UTF-8 at all
  const auto sjis = MakeCodePage("932");
  EXPECT_EQ(sjis->fromUtf8("\xC3\xA9"), "?");  // é
}

}  // namespace
}  // namespace qem

// UTF-8 text has one case rule in every build (platform/utf8_case.h): the
// code page applies it to every cased character, the Windows build as well
// as the Linux one, and where the systems' own rules differ it holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/utf8_case.h"

namespace qem {
namespace {

std::string Encoded(std::int32_t codePoint) {
  std::string bytes;
  AppendUtf8(bytes, codePoint);
  return bytes;
}

// The characters the Linux and Windows systems upper-case differently.
TEST(Utf8Case, WhereTheSystemsDifferTheOneRuleHolds) {
  struct Case {
    std::int32_t character;
    std::int32_t upper;  // the character itself: it stays
  };
  const Case cases[] = {
      {0x01C5, 0x01C4},  // Dž title-case digraphs to their capitals
      {0x01C8, 0x01C7}, {0x01CB, 0x01CA},
      {0x01F2, 0x01F1}, {0x03C2, 0x03A3},  // final sigma
      {0x03D0, 0x0392}, {0x03D1, 0x0398},
      {0x03D5, 0x03A6}, {0x03D6, 0x03A0},  // Greek variants
      {0x03F0, 0x039A}, {0x03F1, 0x03A1},
      {0x03F5, 0x0395}, {0x00B5, 0x039C},  // micro sign to capital mu
      {0x0345, 0x0399},                    // combining ypogegrammeni to capital iota
      {0x1FBE, 0x1FBE},                    // its capital iota is shorter: it stays
      {0x1E9B, 0x1E60},                    // long s with dot above
      {0x1C88, 0xA64A},                    // unblended uk
      {0x00DF, 0x00DF},                    // sharp s has no one-character capital
      {0x0131, 0x0131},                    // dotless i: I is shorter
  };
  const auto page = MakeCodePage("utf-8");
  for (const Case& c : cases) {
    EXPECT_EQ(page->upper(Encoded(c.character)), Encoded(c.upper)) << std::hex << c.character;
  }
}

// Every character, with the root and the Turkic rules: the code page upper-
// and lower-cases exactly as the rule says, and keeps the length.
TEST(Utf8Case, EveryCasedCharacterFollowsTheRule) {
  for (const char* language : {"", "tr"}) {
    const auto page = MakeCodePage("utf-8", language);
    const bool turkic = std::string(language) == "tr";
    int cased = 0;
    for (std::int32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::int32_t upper = Utf8UpperOf(c, turkic), lower = Utf8LowerOf(c, turkic);
      if (upper == c && lower == c) continue;
      ++cased;
      const std::string bytes = Encoded(c);
      ASSERT_EQ(Utf8Length(upper), bytes.size()) << std::hex << c;
      ASSERT_EQ(Utf8Length(lower), bytes.size()) << std::hex << c;
      ASSERT_EQ(page->upper(bytes), Encoded(upper)) << language << " " << std::hex << c;
      std::string lowered = bytes;
      page->lowerInPlace(lowered.data(), lowered.size());
      ASSERT_EQ(lowered, Encoded(lower)) << language << " " << std::hex << c;
    }
    EXPECT_GT(cased, 2500) << language;  // Latin, Greek, Cyrillic, Armenian, ... Deseret
  }
  EXPECT_EQ(Utf8UpperOf('i', true), 'i');  // its capital U+0130 takes two bytes
  EXPECT_EQ(Utf8UpperOf('i', false), 'I');
  EXPECT_EQ(Utf8LowerOf('I', true), 'I');  // U+0131, two bytes
}

}  // namespace
}  // namespace qem

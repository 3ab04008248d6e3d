// Which bytes form a character: lead bytes and character lengths.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace qem {
namespace {

// Checks how a code page splits bytes into characters, through three questions: how long the
// character at an offset is, whether a byte value can start a longer character, and whether the
// byte at an offset belongs to a character begun earlier. A lead byte is only a possibility, since
// the length also depends on what follows it. The table of lengths runs as a parameterised suite,
// one test per row, while the other two questions are checked in plain loops and traced strings.
struct LengthCase {
  const char* codePage;
  // Built from a plain literal, so the text ends at the first zero byte and a row cannot contain
  // one.
  std::string text;
  // A byte offset, not a character index: in the last UTF-8 row, 1 skips the x and lands on C3.
  std::size_t pos;
  std::size_t length;
};

class CharLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(CharLengthTest, LengthAtPosition) {
  const LengthCase& c = GetParam();
  const auto codePage = MakeCodePage(c.codePage);
  EXPECT_EQ(codePage->charLength(c.text, c.pos), c.length)
      << c.codePage << " at " << c.pos << " of " << testing::PrintToString(c.text);
}

// In UTF-8 the first byte narrows the range of the second, so the rows come in near pairs: ED 9F
// BF is one character of three bytes, but ED A0 80 gives 1 because A0 after ED would make a
// surrogate. In the same way F4 8F is accepted and F4 90 is not.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, CharLengthTest,
    testing::Values(LengthCase{"1252", "\xE9", 0, 1}, LengthCase{"1251", "\xC0\xC1", 0, 1},
                    // Shift_JIS: lead bytes 81..9F and E0..FC take the next byte, whatever it is.
                    LengthCase{"932", "\x82\xA0", 0, 2}, LengthCase{"932", "\x9F\x40", 0, 2},
                    LengthCase{"932", "\xE0\x40", 0, 2}, LengthCase{"932", "\xFC\x40", 0, 2},
                    LengthCase{"932", "\x81\x0A", 0, 2}, LengthCase{"932", "\xB1\x41", 0, 1},
                    LengthCase{"932", "\xA0\x41", 0, 1}, LengthCase{"932", "\xFD\x41", 0, 1},
                    LengthCase{"932", "a\x82", 1, 1},  // a lead byte at the end stands alone
                    LengthCase{"936", "\x81\x40", 0, 2}, LengthCase{"936", "\xFE\xFE", 0, 2},
                    LengthCase{"936", "\x80\x40", 0, 1}, LengthCase{"936", "\xFF\x40", 0, 1},
                    LengthCase{"949", "\xB0\xA1", 0, 2}, LengthCase{"949", "\x81\x41", 0, 2},
                    LengthCase{"950", "\xA4\x40", 0, 2}, LengthCase{"950", "\xFE\xA1", 0, 2},
                    LengthCase{"950", "\x80\xA1", 0, 1},
                    // UTF-8: only well-formed sequences are longer than one byte.
                    LengthCase{"utf-8", "a", 0, 1}, LengthCase{"utf-8", "\xC3\xA9", 0, 2},
                    LengthCase{"utf-8", "\xE2\x82\xAC", 0, 3},
                    LengthCase{"utf-8", "\xF0\x9F\x98\x80", 0, 4},
                    LengthCase{"utf-8", "\xF4\x8F\xBF\xBF", 0, 4},  // U+10FFFF
                    LengthCase{"utf-8", "\xC0\xAF", 0, 1},          // overlong '/'
                    LengthCase{"utf-8", "\xC1\xBF", 0, 1},          // overlong
                    LengthCase{"utf-8", "\xE0\x80\xAF", 0, 1},      // overlong three bytes
                    LengthCase{"utf-8", "\xF0\x80\x80\xAF", 0, 1},  // overlong four bytes
                    LengthCase{"utf-8", "\xED\xA0\x80", 0, 1},      // surrogate U+D800
                    LengthCase{"utf-8", "\xED\x9F\xBF", 0, 3},      // U+D7FF
                    LengthCase{"utf-8", "\xF4\x90\x80\x80", 0, 1},  // above U+10FFFF
                    LengthCase{"utf-8", "\xF5\x80\x80\x80", 0, 1},
                    LengthCase{"utf-8", "\xE2\x82", 0, 1},   // truncated at the end
                    LengthCase{"utf-8", "\xE2\x82x", 0, 1},  // truncated by another character
                    LengthCase{"utf-8", "\x80\x80", 0, 1},   // a trail byte alone
                    LengthCase{"utf-8", "x\xC3\xA9", 1, 2}));

struct LeadCase {
  const char* codePage;
  unsigned char byte;
  bool lead;
};

TEST(LeadBytes, MatchTheCodePage) {
  // Edges are tested from both sides. Page 932 has two separate lead ranges, hence the four rows
  // from 9F to E0. In UTF-8, C1 could only begin an overlong form and F5 only a value above
  // U+10FFFF, so neither is a lead byte.
  const LeadCase cases[] = {
      {"932", 0x80, false},   {"932", 0x81, true},    {"932", 0x9F, true},   {"932", 0xA0, false},
      {"932", 0xDF, false},   {"932", 0xE0, true},    {"932", 0xFC, true},   {"932", 0xFD, false},
      {"936", 0x80, false},   {"936", 0x81, true},    {"936", 0xFE, true},   {"936", 0xFF, false},
      {"949", 0x81, true},    {"949", 0xFE, true},    {"950", 0x81, true},   {"950", 0xFE, true},
      {"950", 0x7F, false},   {"utf-8", 0xC1, false}, {"utf-8", 0xC2, true}, {"utf-8", 0xF4, true},
      {"utf-8", 0xF5, false}, {"utf-8", 0x80, false}, {"1252", 0x81, false}, {"1251", 0xC0, false},
  };
  for (const LeadCase& c : cases) {
    EXPECT_EQ(MakeCodePage(c.codePage)->isLeadByte(c.byte), c.lead)
        << c.codePage << " byte " << static_cast<int>(c.byte);
  }
}

TEST(LeadBytes, NoneInSingleBytePages) {
  for (const char* name : {"1250", "1252", "1253", "1255", "874", "koi8-r", "866", "iso-8859-5"}) {
    const auto codePage = MakeCodePage(name);
    EXPECT_EQ(codePage->kind(), CodePage::Kind::SingleByte) << name;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
      EXPECT_FALSE(codePage->isLeadByte(static_cast<unsigned char>(b))) << name << " " << b;
    }
  }
}

TEST(TrailBytes, FoundByScanningFromTheStart) {
  // The text below is split into two literals because A is also a hex digit and would be read as
  // part of the escape before it.
  const auto sjis = MakeCodePage("932");
  // 0x82 0x82 0x82 'A': the second 0x82 is a trail byte, the third a lead byte.
  const std::string text =
      "\x82\x82\x82"
      "A";
  EXPECT_FALSE(sjis->isTrailByteAt(text, 0));
  EXPECT_TRUE(sjis->isTrailByteAt(text, 1));
  EXPECT_FALSE(sjis->isTrailByteAt(text, 2));
  // The A is an ordinary letter by value, yet here it is the second half of the pair begun at
  // offset 2. Its neighbour alone cannot settle this: the 82 at offset 1 is itself a trail byte,
  // so the pairs have to be counted from offset 0.
  EXPECT_TRUE(sjis->isTrailByteAt(text, 3));
  const auto utf8 = MakeCodePage("utf-8");
  const std::string euro =
      "\xE2\x82\xAC"
      "\xAC";
  EXPECT_TRUE(utf8->isTrailByteAt(euro, 1));
  EXPECT_TRUE(utf8->isTrailByteAt(euro, 2));
  EXPECT_FALSE(utf8->isTrailByteAt(euro, 3));  // a stray continuation byte stands alone
}

}  // namespace
}  // namespace qem

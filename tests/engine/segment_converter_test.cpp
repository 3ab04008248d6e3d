// Lines cut at barrier bytes and converted segment by segment: which bytes
// are barriers, cases where cutting could part from the whole line, the
// capacity when segments grow at different entries, and the memo of
// segments through its fills. Every expectation is checked against the
// reference too.

#include "core/engine/segment_converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "outcome.h"

namespace qem {
namespace {

struct BarrierCase {
  const char* codePage;
  LineList dictionary;
  unsigned char byte;
  bool barrier;
};

void PrintTo(const BarrierCase& c, std::ostream* out) {
  *out << c.codePage << " byte " << static_cast<int>(c.byte);
}

class Barriers : public testing::TestWithParam<BarrierCase> {};

TEST_P(Barriers, AreTheBytesNoKeyCanCover) {
  const BarrierCase& c = GetParam();
  const auto codePage = MakeCodePage(c.codePage);
  const FastDictionary fast(c.dictionary, *codePage);
  EXPECT_EQ(fast.barrier(c.byte), c.barrier);
}

const BarrierCase kBarrierCases[] = {
    {"1252", {"ab - ba"}, ' ', true},
    {"1252", {"ab - ba"}, 'c', true},
    {"1252", {"ab - ba"}, 'a', false},
    {"1252", {"ab - ba"}, 'B', false},    // folds into the key
    {"1252", {"a b - x"}, ' ', false},    // a key holds it
    {"1252", {"\xE9 - x"}, 0xC9, false},  // É: its upper-cased form is the key's
    {"1252", {"\xE9 - x"}, 0xE9, false},
    {"1251", {"\xE0 - x"}, 0xC0, false},
    {"utf-8", {"\xD0\xB6 - x"}, ' ', true},  // ж
    {"utf-8", {"\xD0\xB6 - x"}, 'z', true},
    {"utf-8", {"\xD0\xB6 - x"}, 0xB6, false},  // in the key
    {"utf-8", {"\xD0\xB6 - x"}, 0xE9, false},  // never a character of its own
    {"utf-8", {"a - x"}, 'A', false},
    {"932", {"a - x"}, ' ', false},  // a lead byte takes any byte after it
    {"932", {"a - x"}, ',', false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Barriers, testing::ValuesIn(kBarrierCases));

TEST(SegmentsPay, OnlyWhenSomeEntryMayCascade) {
  const auto codePage = MakeCodePage("1252");
  EXPECT_FALSE(FastDictionary({"ab - 12", "cd - 3"}, *codePage).plan().segments);
  EXPECT_TRUE(FastDictionary({"ab - 12", "cd - ab"}, *codePage).plan().segments);
  EXPECT_TRUE(FastDictionary({"ab - "}, *codePage).plan().segments);  // a deletion joins
  EXPECT_NE(FastDictionary({"cd - ab", "ab - x"}, *codePage).segmentCascade(), nullptr);
  const auto utf8 = MakeCodePage("utf-8");
  EXPECT_TRUE(FastDictionary({"cd - ab", "ab - x"}, *utf8).plan().segments);
  EXPECT_EQ(FastDictionary({"cd - ab", "ab - x"}, *utf8).segmentCascade(), nullptr);
  const auto dbcs = MakeCodePage("932");
  EXPECT_FALSE(FastDictionary({"cd - ab", "ab - x"}, *dbcs).plan().segments);
}

// A dictionary compiled for the reference and for the fast engine.
struct BothEngines {
  BothEngines(const char* codePageName, const LineList& dictionary)
      : codePage(MakeCodePage(codePageName)),
        compiled(dictionary, *codePage),
        fast(dictionary, *codePage),
        converter(fast) {}
  Outcome reference(const std::string& line, std::size_t limit) const {
    return Capture([&](std::string& out) { out = ConvertLine(line, compiled, limit); });
  }
  Outcome engine(const std::string& line, std::size_t limit) {
    return Capture([&](std::string& out) { out = std::string(converter.convert(line, limit)); });
  }

  std::unique_ptr<CodePage> codePage;
  CompiledDictionary compiled;
  FastDictionary fast;
  FastLineConverter converter;
};

struct SegmentCase {
  const char* what;
  const char* codePage;
  LineList dictionary;
  std::string line;
  std::string expected;
};

void PrintTo(const SegmentCase& c, std::ostream* out) { *out << c.what; }

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, GiveTheWholeLinesResult) {
  const SegmentCase& c = GetParam();
  BothEngines both(c.codePage, c.dictionary);
  EXPECT_EQ(both.reference(c.line, kMemoCapacity).text, c.expected) << "reference";
  for (int again = 0; again < 3; ++again) {  // the third time from the memo
    EXPECT_EQ(both.engine(c.line, kMemoCapacity).text, c.expected);
  }
}

const std::string kLong(70, 'a');

const SegmentCase kSegmentCases[] = {
    {"cascade in every word", "1252", {"ab - bc", "BC - cd"}, "ab Ab, aB.", "cd cd, cd."},
    {"a key holding the space: no barrier", "1252", {"a b - x", "x - y"}, "a b a  b", "y a  b"},
    {"a replacement writes a barrier", "1252", {"ab - c d", "cd - no", "d - e"}, "ab", "c e"},
    {"a replacement writes a barrier between keys",
     "1252",
     {"x - b a", "ba - no", "b - c"},
     "bxa",
     "cc aa"},
    {"a deletion joins the text around it", "1252", {"x - ", "ab - Z"}, "axb axxb", "Z Z"},
    {"an entry uses up text a later one wanted", "1252", {"ab - x", "bc - y"}, "abc abc", "xc xc"},
    {"overlapping occurrences of one key", "1252", {"aa - b", "ba - c"}, "aaa aaaa", "c bb"},
    {"a word growing past the cascade's room",
     "1252",
     {"a - bbbbbbbbbb", "b - cc"},
     "aaaaaaaa x",
     std::string(160, 'c') + " x"},
    {"a word longer than the cascade's room",
     "1252",
     {"aa - b", "ab - c"},
     kLong + " a",
     std::string(35, 'b') + " a"},
    {"barriers at both ends", "1252", {"a - b", "b - c"}, "  a , a  ", "  c , c  "},
    {"1251: Cyrillic cascades",
     "1251",
     {"\xE0\xE1 - \xE2", "\xC2 - ok"},
     "\xE0\xE1 \xC0\xC1",
     "ok ok"},
    {"UTF-8: Cyrillic cascades between ASCII barriers",
     "utf-8",
     {"\xD0\xB0\xD0\xB1 - \xD0\xB2", "\xD0\x92 - ok"},
     "\xD0\xB0\xD0\xB1, \xD0\x90\xD0\x91",
     "ok, ok"},
    {"UTF-8: a key that begins with a continuation byte",
     "utf-8",
     {"\xB6 - x", "x - y"},
     "\xD0\xB6 \xB6",
     "\xD0\xB6 y"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Segments, testing::ValuesIn(kSegmentCases));

// Each segment grows at its own entries and shrinks back: added up, their
// longest is more than the line ever was, which must not stop the line.
TEST(SegmentCapacity, StopsExactlyWhenTheWholeLineWould) {
  BothEngines both("1252", {"a - xxxx", "xxxx - a", "b - yyyy", "yyyy - b"});
  for (std::size_t limit = 3; limit <= 10; ++limit) {
    const std::string line = "a b";  // at most "xxxx b" or "a yyyy": 6 bytes
    const Outcome expected = both.reference(line, limit);
    EXPECT_EQ(both.engine(line, limit), expected) << "limit " << limit;
    EXPECT_EQ(expected.stopped, limit < 6) << "limit " << limit;
  }
}

// More distinct words than the memo keeps, each met several times: the memo
// fills, starts afresh and gives back only what it kept.
TEST(SegmentMemo, KeepsGivingTheRightWordsThroughItsFills) {
  BothEngines both("1252", {"ab - ba", "ba - c", "ca - ab", "b - "});
  auto word = [](unsigned n) {
    std::string text;
    for (; n > 0; n /= 3) text += "abc"[n % 3];
    return text;
  };
  for (int round = 0; round < 2; ++round) {
    for (unsigned n = 0; n < 50000; n += 1 + round) {
      const std::string line = word(n) + " " + word(n / 7) + " " + word(n);
      ASSERT_EQ(both.engine(line, kMemoCapacity), both.reference(line, kMemoCapacity)) << line;
    }
  }
}

}  // namespace
}  // namespace qem

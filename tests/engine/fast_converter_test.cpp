// Hand-picked cases where the fast engine could part from the reference. Each
// expectation is checked against the reference too, so a case documents the
// behaviour and guards both.

#include "core/engine/fast_converter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/conversion.h"
#include "platform/errors.h"

namespace qem {
namespace {

struct LineCase {
  const char* what;
  const char* codePage;
  LineList dictionary;
  std::string line;
  std::string expected;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }

class FastLine : public testing::TestWithParam<LineCase> {};

TEST_P(FastLine, GivesTheReferenceResult) {
  const LineCase& c = GetParam();
  const auto codePage = MakeCodePage(c.codePage);
  const CompiledDictionary compiled(c.dictionary, *codePage);
  const FastDictionary fast(c.dictionary, *codePage);
  FastLineConverter converter(fast);
  EXPECT_EQ(ConvertLine(c.line, compiled), c.expected) << "reference";
  EXPECT_EQ(std::string(converter.convert(c.line, kMemoCapacity)), c.expected);
  const FastDictionary direct(c.dictionary, *codePage, KeySearch::Direct);
  FastLineConverter directConverter(direct);
  EXPECT_EQ(std::string(directConverter.convert(c.line, kMemoCapacity)), c.expected) << "direct";
}

const LineCase kLineCases[] = {
    {"cascade", "1252", {"a - b", "b - c"}, "a", "c"},
    {"cascade through two entries", "1252", {"a - b", "x - y", "b - c", "c - d"}, "ax", "dy"},
    {"no cascade backwards", "1252", {"b - c", "a - b"}, "a", "b"},
    {"earlier entry uses up text", "1252", {"ab - x", "bc - y"}, "abc", "xc"},
    {"replacement joins with its neighbours", "1252", {"x - b", "abc - Z"}, "axc", "Z"},
    {"deletion joins the text around it", "1252", {"x - ", "ab - Z"}, "axxb", "Z"},
    {"replacement not searched by its own entry", "1252", {"a - aa"}, "a", "aa"},
    {"later entry sees its key only after a change", "1252", {"q - ", "aa - Y"}, "aqa", "Y"},
    {"case folds, replacement keeps its case", "1252", {"AB - xY", "xy - ok"}, "aB", "ok"},
    {"empty key and no separator", "1252", {" - x", "abc", "", "a - b"}, "abc", "bbc"},
    {"key holding a break meets an inserted break", "1252", {"a - 1\r\n2", "\r\n - +"}, "a", "1+2"},
    {"equal keys: the first wins", "1252", {"a - 1", "a - 2", "1 - 3"}, "a", "3"},
    {"1251 folds Cyrillic", "1251", {"\xE0 - \xE1", "\xC1 - ok"}, "\xC0", "ok"},
    // 932: 'a' as the trail byte of 82 61 is passed over, the one after is not.
    {"trail byte passed over",
     "932",
     {"a - x"},
     "\x82"
     "aa",
     "\x82"
     "ax"},
    // A replacement ending in a lead byte makes the next 'a' a trail byte,
    // or not, depending on what stands before it.
    {"a change turns a letter into a trail byte",
     "932",
     {"b - \x82", "a - x"},
     "ba",
     "\x82"
     "a"},
    {"the lead byte before it pairs up instead", "932", {"b - \x82", "a - x"}, "bba", "\x82\x82x"},
    // 'b' after a lead byte is a trail byte: neither matched nor upper-cased,
    // while the full-width a after it is.
    {"trail bytes are no letters",
     "932",
     {"b - ", "\x82\x60 - F"},
     "\x82"
     "b\x82\x81",
     "\x82"
     "bF"},
    {"utf-8 continuation byte is no start", "utf-8", {"\xA9 - x"}, "\xC3\xA9\xA9", "\xC3\xA9x"},
    {"utf-8 pieces joined by a deletion", "utf-8", {"- - ", "\xC3\x89 - E"}, "\xC3-\xA9", "E"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FastLine, testing::ValuesIn(kLineCases));

TEST(FastLine, FailsAtTheCapacityExactlyWhenTheReferenceDoes) {
  const auto codePage = MakeCodePage("1252");
  // The working line grows to 8 bytes and shrinks to 2 again.
  const LineList dictionary = {"a - aaaa", "aaaa - b", "b - c"};
  const CompiledDictionary compiled(dictionary, *codePage);
  const FastDictionary fast(dictionary, *codePage);
  FastLineConverter converter(fast);
  for (std::size_t limit = 0; limit <= 10; ++limit) {
    const bool referenceFails = [&] {
      try {
        ConvertLine("aa", compiled, limit);
        return false;
      } catch (const Error&) {
        return true;
      }
    }();
    EXPECT_EQ(referenceFails, limit < 8) << limit;
    if (referenceFails) {
      EXPECT_THROW(converter.convert("aa", limit), Error) << limit;
    } else {
      EXPECT_EQ(converter.convert("aa", limit), "cc") << limit;
    }
  }
  // A line that no entry changes is never measured against the limit.
  EXPECT_EQ(converter.convert("zzzz", 1), "zzzz");
}

TEST(FindReplacePositions, CountsCharactersAfreshFromEachRest) {
  const auto sjis = MakeCodePage("932");
  // A lone lead byte as the key ends each match inside a character.
  EXPECT_EQ(ReplaceAllIgnoreCase("\x88\x88\x88\x88", "\x88", "x", *sjis), "xxxx");
  std::vector<std::size_t> positions;
  FindReplacePositions("\x82\x82\x82\x82", "\x82", *sjis, positions);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1, 2, 3}));
  FindReplacePositions("\x82\x82\x82\x82", "\x82\x82", *sjis, positions);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2}));
  FindReplacePositions(
      "a\x82"
      "aa",
      "A", *sjis, positions);
  EXPECT_TRUE(positions.empty()) << "the key must be upper-cased by the caller";
  FindReplacePositions(
      "A\x82"
      "AA",
      "A", *sjis, positions);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 3}));
}

}  // namespace
}  // namespace qem

namespace qem {
namespace {

// Keys over every byte value but one, a key holding CR LF among them (the
// dictionary editor can make one): in a double-byte code page each byte after
// a lead byte stays as it is when upper-cased, so every byte value but one
// gets a class of its own.
TEST(FastLine, KeysOverEveryByteValue) {
  for (const char* page : {"932", "936", "949"}) {
    const auto codePage = MakeCodePage(page);
    std::string wide;
    for (int b = 1; b < 256; ++b) wide += std::string("\x88") + static_cast<char>(b);
    const LineList dictionary = {wide + " - W", "\r\n - +", "ab - c", "c - d"};
    const CompiledDictionary compiled(dictionary, *codePage);
    bool used[256] = {};
    for (const auto& entry : compiled.entries()) {
      for (const char c : entry.upperKey) used[static_cast<unsigned char>(c)] = true;
    }
    ASSERT_EQ(std::count(std::begin(used), std::end(used), true), 255) << page;

    const FastDictionary fast(dictionary, *codePage);
    FastLineConverter converter(fast);
    for (const std::string& line :
         std::vector<std::string>{"xaby", "a\r\nb", "x" + wide + "y", std::string("\0ab", 3)}) {
      const std::string expected = ConvertLine(line, compiled);
      EXPECT_NE(expected, line) << page;
      EXPECT_EQ(converter.convert(line, kMemoCapacity), expected) << page;
    }
    const std::string text = "xaby\r\nx" + wide + "y\r\n";
    std::string pane, reference;
    ConvertPaneText(text, dictionary, *codePage, pane);
    ConvertPaneTextReference(text, dictionary, *codePage, reference);
    EXPECT_EQ(pane, reference) << page;
    EXPECT_EQ(pane, "xdy\r\nxWy\r\n") << page;
  }
}

TEST(FastLine, LargeDictionaryWithFewEntriesThatApply) {
  // Entries far apart in a dictionary of 10,000, one feeding another across
  // the bookkeeping's word and group boundaries (64 and 4,096 entries).
  const auto codePage = MakeCodePage("1252");
  LineList dictionary;
  for (int i = 0; i < 10000; ++i) dictionary.push_back("zq" + std::to_string(i) + " - never");
  dictionary[63] = "a - b";
  dictionary[64] = "b - c";
  dictionary[4095] = "c - dd";
  dictionary[4096] = "dd - e";
  dictionary[9999] = "e - f";
  const CompiledDictionary compiled(dictionary, *codePage);
  const FastDictionary fast(dictionary, *codePage);
  FastLineConverter converter(fast);
  for (const std::string line : {"a", "xbx", "c c", "ddd", "zq5000", "nothing"}) {
    EXPECT_EQ(converter.convert(line, kMemoCapacity), ConvertLine(line, compiled)) << line;
  }
  EXPECT_EQ(converter.convert("a", kMemoCapacity), "f");
}

}  // namespace
}  // namespace qem

namespace qem {
namespace {

// Keys nested in each other ("a" x 60 down to "a", longest first, and the
// other way round) make far more occurrences than the byte-wise mode lists:
// each entry's taken occurrences are then searched for in the stretches
// left free. Runs of every length from 1 to 200, in both cases, between
// bytes no key holds, and a later key that only a replacement can make.
TEST(FastLine, NestedKeysOnRunsOfEveryLength) {
  const auto codePage = MakeCodePage("1252");
  LineList longestFirst, shortestFirst;
  for (int n = 60; n >= 1; --n) {
    longestFirst.push_back(std::string(static_cast<std::size_t>(n), 'a') + " - [" +
                           std::to_string(n) + "]");
    shortestFirst.insert(shortestFirst.begin(), longestFirst.back());
  }
  LineList cascading = longestFirst;
  cascading[10] += "b";  // "[50]b", and a later key "]B" only it makes
  cascading.push_back("]b - !");
  for (const LineList* dictionary : {&longestFirst, &shortestFirst, &cascading}) {
    const CompiledDictionary compiled(*dictionary, *codePage);
    const FastDictionary fast(*dictionary, *codePage, KeySearch::Automaton);
    FastLineConverter converter(fast);
    for (std::size_t length = 1; length <= 200; ++length) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i) line += (i * 7 + length) % 3 == 0 ? 'A' : 'a';
      line = "x" + line + " " + line.substr(0, length / 2) + "-" + line;
      ASSERT_EQ(std::string(converter.convert(line, kMemoCapacity)), ConvertLine(line, compiled))
          << "runs of " << length << ", " << dictionary->size() << " entries";
    }
  }
}

}  // namespace
}  // namespace qem

#include "core/engine/piece_conversion.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "outcome.h"
#include "random_cases.h"

namespace qem {
namespace {

// The whole text by the reference: what every cut must give.
Outcome Whole(std::string_view text, const LineList& dictionary, const CodePage& codePage,
              std::size_t capacity) {
  return Capture([&](std::string& result) {
    ConvertPaneTextReference(text, dictionary, codePage, result, capacity);
  });
}

// The text handed over in pieces cut after each of `cuts` (offsets in
// ascending order), the result joined from what is given out.
Outcome InPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                 const LineList& dictionary, const CodePage& codePage, std::size_t capacity) {
  return Capture([&](std::string& result) {
    PieceConversion conversion(
        dictionary, codePage, [&](std::string_view piece) { result += piece; }, capacity);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      conversion.add(text.substr(from, cut - from));
      from = cut;
    }
    conversion.add(text.substr(from));
    conversion.finish();
  });
}

std::vector<std::size_t> RandomCuts(test::CaseMaker& maker, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; size > 0;) {
    at += static_cast<std::size_t>(maker.number(0, 9));
    if (at >= size) break;
    cuts.push_back(at);
  }
  return cuts;
}

class PieceConversionTest : public ::testing::TestWithParam<test::Alphabet> {};

// Random texts cut anywhere (inside CR LF, inside a character, into empty
// pieces), with every capacity from nothing to more than the result: the
// same result and the same stop as the reference on the whole text.
TEST_P(PieceConversionTest, GivesWhatTheWholeConversionGives) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage(GetParam().codePage);
  for (unsigned seed = 1; seed <= 150; ++seed) {
    test::CaseMaker maker(GetParam(), seed);
    const LineList dictionary = maker.dictionary(8);
    const std::string text = maker.paneText(12, 10);
    const std::vector<std::size_t> cuts = RandomCuts(maker, text.size());
    const std::size_t full = Whole(text, dictionary, *codePage, kMemoCapacity).text.size();
    for (const std::size_t capacity :
         {std::size_t{0}, full / 3, full / 2 + 1, full - 1, full, kMemoCapacity}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", capacity " << capacity);
      EXPECT_EQ(InPieces(text, cuts, dictionary, *codePage, capacity),
                Whole(text, dictionary, *codePage, capacity));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, PieceConversionTest, ::testing::ValuesIn(test::Alphabets()));

// Replacements that hold CR LF make lines of the result that are no lines of
// the source: the stop still falls where the whole conversion's does.
TEST(PieceConversion, StopsAtTheSameSourceLineWhenReplacementsHoldBreaks) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  const LineList dictionary = {"b - x\r\ny"};
  std::string text;
  for (int i = 0; i < 40; ++i) text += "abc" + std::to_string(i) + "\r\n";
  const std::size_t full = Whole(text, dictionary, *codePage, kMemoCapacity).text.size();
  for (std::size_t capacity = 0; capacity <= full; ++capacity) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(InPieces(text, {7, 8, 30, 31, 32, 100}, dictionary, *codePage, capacity),
              Whole(text, dictionary, *codePage, capacity));
  }
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + std::to_string(i) + "\r\n";
  return text;
}

// Thousands of lines over several blocks, cut into pieces of a few lines:
// every capacity around the stop keeps the lines before the first line that
// would pass it.
TEST(PieceConversion, CapacityStopKeepsTheLinesBeforeAcrossPieces) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  const LineList dictionary = {"b - bbb"};
  const std::string text = Lines(3000, "ab");
  std::vector<std::size_t> cuts;
  for (std::size_t at = 777; at < text.size(); at += 777) cuts.push_back(at);
  const std::size_t full = Whole(text, dictionary, *codePage, kMemoCapacity).text.size();
  for (const std::size_t capacity :
       {std::size_t{0}, std::size_t{5}, full / 2, full / 2 + 1, full - 1, full}) {
    const Outcome expected = Whole(text, dictionary, *codePage, capacity);
    EXPECT_EQ(expected.stopped, capacity < full);
    EXPECT_EQ(InPieces(text, cuts, dictionary, *codePage, capacity), expected) << capacity;
  }
}

// Lines that grow to a megabyte each: the stop falls inside a piece, with
// the lines before it given out.
TEST(PieceConversion, ExplodingDictionaryStopsWithTheLinesBefore) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  const LineList dictionary(30, "a - aa");
  const std::string text = Lines(1000, "x") + "a\r\n" + Lines(1000, "a");
  const Outcome expected = Whole(text, dictionary, *codePage, std::size_t{1} << 20);
  ASSERT_TRUE(expected.stopped);
  EXPECT_EQ(InPieces(text, {100, 5000, 9000}, dictionary, *codePage, std::size_t{1} << 20),
            expected);
}

// The desktop shows that the conversion goes on: a text of many blocks
// tells it many times, whether it comes whole or in pieces.
TEST(PieceConversion, ToldProgressBlockByBlock) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  const std::string text = Lines(100000, "progress ");
  const LineList dictionary = {"s - z"};
  for (const std::size_t piece : {text.size(), std::size_t{100000}}) {
    std::size_t calls = 0;
    std::string result;
    PieceConversion conversion(
        dictionary, *codePage, [&](std::string_view given) { result += given; }, kMemoCapacity,
        [&] { ++calls; });
    for (std::size_t at = 0; at < text.size(); at += piece) {
      conversion.add(std::string_view(text).substr(at, piece));
    }
    conversion.finish();
    EXPECT_GT(calls, text.size() / (std::size_t{64} << 10)) << piece;
    EXPECT_EQ(result.size(), text.size());
  }
}

TEST(PieceConversion, AnEmptyTextGivesNothing) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("utf-8");
  std::string given;
  PieceConversion conversion({}, *codePage, [&](std::string_view piece) { given += piece; });
  conversion.add("");
  conversion.finish();
  EXPECT_EQ(given, "");
}

}  // namespace
}  // namespace qem

/*
 * Checks that one converter, reused over consecutive pieces of a text, gives what the reference
 * conversion gives for the whole, and that a stop at the capacity leaves only complete lines
 * behind.
 */
#include "core/engine/lines_converter.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "outcome.h"
#include "random_cases.h"

namespace qem {
namespace {

// A text converted piece by piece, each piece whole lines, gives the pane's
// result: into one result, or into a result per piece joined afterwards.
TEST(LinesConverter, PiecesOfWholeLinesGiveThePaneResult) {
  for (const auto& alphabet : test::Alphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (unsigned seed = 1; seed <= 30; ++seed) {
      test::CaseMaker maker(alphabet, seed);
      const LineList dictionary = maker.dictionary(20);
      const std::string pane = maker.paneText(3000, 12);
      std::string expected;
      ConvertPaneTextReference(pane, dictionary, *codePage, expected);

      const FastDictionary fast(dictionary, *codePage);
      LinesConverter converter(fast);
      std::string together, joined;
      std::size_t done = 0;
      for (std::size_t at = 0; at < pane.size();) {
        // A piece runs through the first CR LF at or after a random offset, so it never splits a
        // line. If the offset lies past the end, find returns npos and the piece takes the rest.
        std::size_t end = pane.find("\r\n", at + static_cast<std::size_t>(maker.number(0, 9000)));
        end = end == std::string::npos ? pane.size() : end + 2;
        const std::string_view piece(pane.data() + at, end - at);
        converter.convert(piece, together, kMemoCapacity,
                          [&](std::size_t bytes) { done += bytes; });
        std::string own;
        converter.convert(piece, own, kMemoCapacity);
        joined += own;
        at = end;
      }
      ASSERT_EQ(together, expected) << alphabet.codePage << " seed " << seed;
      ASSERT_EQ(joined, expected) << alphabet.codePage << " seed " << seed;
      // The reported bytes may fall short of the text by up to two, the length of one line break.
      EXPECT_GE(done + 2, pane.size());
    }
  }
}

// The capacity counts what the result held before.
TEST(LinesConverter, CapacityStopCountsWhatTheResultHeld) {
  const auto codePage = MakeCodePage("1252");
  const FastDictionary fast({"a - bb"}, *codePage);
  LinesConverter converter(fast);
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "aaaa\r\n";
  std::string result = "x\r\n";
  const Outcome stopped =
      Capture([&](std::string&) { converter.convert(lines, result, 3 + 10 * 1000 + 5); });
  EXPECT_TRUE(stopped.stopped);
  ASSERT_EQ(result.size(), 3u + 10 * 1000);
  EXPECT_EQ(result.substr(0, 13), "x\r\nbbbbbbbb\r\n");
}

}  // namespace
}  // namespace qem

/*
 * Checks that converting a text in chunks on several threads gives the same bytes, and the same
 * stop at the capacity, as the single-threaded reference. Both sides are reduced to an Outcome, so
 * the text kept and the stop are compared together. The last test follows the progress reports
 * instead.
 */
#include "core/engine/pane_conversion.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "outcome.h"
#include "platform/errors.h"

namespace qem {
namespace {

Outcome Parallel(std::string_view text, const LineList& dictionary, std::size_t capacity,
                 unsigned threads, std::size_t chunkBytes = 0) {
  const auto codePage = MakeCodePage("1252");
  ParallelConversionOptions options;
  options.threads = threads;
  options.chunkBytes = chunkBytes;
  return Capture([&](std::string& result) {
    ConvertPaneTextParallel(text, dictionary, *codePage, result, capacity, options);
  });
}

// Takes any Error as the stop, whereas Parallel goes through Capture, which also checks the
// message.
Outcome Reference(std::string_view text, const LineList& dictionary, std::size_t capacity) {
  const auto codePage = MakeCodePage("1252");
  Outcome outcome;
  try {
    ConvertPaneTextReference(text, dictionary, *codePage, outcome.text, capacity);
  } catch (const Error&) {
    outcome.stopped = true;
  }
  return outcome;
}

// The running number makes the lines differ in content and length, so lines that are lost or
// swapped show up in the comparison.
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + std::to_string(i) + "\r\n";
  return text;
}

TEST(ConvertPaneTextParallel, SameOutputForEveryThreadCountAndChunkSize) {
  const LineList dictionary = {"ab - x", "x1 - [one]", "b - bb", "[one] - 1"};
  const std::string text = Lines(5000, "abAB ");
  const Outcome expected = Reference(text, dictionary, kMemoCapacity);
  ASSERT_FALSE(expected.stopped);
  for (const unsigned threads : {1u, 2u, 3u, 8u}) {
    // A chunk size of 1 is smaller than any line, and 777 does not line up with the line lengths.
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{777}}) {
      EXPECT_EQ(Parallel(text, dictionary, kMemoCapacity, threads, chunk), expected)
          << threads << " threads, chunks of " << chunk;
    }
  }
}

TEST(ConvertPaneTextParallel, CapacityStopKeepsTheSameLinesAsOneThread) {
  const LineList dictionary = {"b - bbb"};
  const std::string text = Lines(3000, "ab");
  // Every capacity around the stop: the lines kept are those before the
  // first line that would pass it, whatever thread finished first.
  const std::size_t full = Reference(text, dictionary, kMemoCapacity).text.size();
  // The first converted line, abbb0 with its CR LF, takes 7 bytes, so capacities 0 and 5 keep
  // nothing. A capacity of exactly the full size does not stop.
  for (const std::size_t capacity :
       {std::size_t{0}, std::size_t{5}, full / 2, full / 2 + 1, full - 1, full}) {
    const Outcome expected = Reference(text, dictionary, capacity);
    EXPECT_EQ(expected.stopped, capacity < full);
    for (const unsigned threads : {2u, 7u}) {
      EXPECT_EQ(Parallel(text, dictionary, capacity, threads, 64), expected)
          << capacity << " bytes, " << threads << " threads";
    }
  }
}

TEST(ConvertPaneTextParallel, LineThatGrowsPastAWorkersShareIsRedoneExactly) {
  // The working line of "aaaa" grows to 4096 bytes and shrinks to one byte:
  // too long for a worker's share of a small capacity, fine for the whole.
  LineList dictionary(10, "a - aa");
  // Ten doublings turn 4 bytes into 4 * 1024 = 4096. Runs of 64 then leave 64 letters b, and those
  // become a single c.
  dictionary.push_back("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa - b");
  dictionary.push_back("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb - c");
  const std::string text = Lines(200, "x") + "aaaa\r\n" + Lines(200, "y");
  const Outcome expected = Reference(text, dictionary, 8192);
  ASSERT_FALSE(expected.stopped);
  EXPECT_EQ(Parallel(text, dictionary, 8192, 8, 16), expected);
}

TEST(ConvertPaneTextParallel, ExplodingDictionaryStopsWithTheLinesBefore) {
  const LineList dictionary(30, "a - aa");
  // One a would double 30 times and passes 2^20 bytes at the 21st entry. The lines after it grow
  // just as much, so other workers can fail too, yet only the x lines before it may remain.
  const std::string text = Lines(1000, "x") + "a\r\n" + Lines(1000, "a");
  const Outcome expected = Reference(text, dictionary, std::size_t{1} << 20);
  ASSERT_TRUE(expected.stopped);
  EXPECT_EQ(Parallel(text, dictionary, std::size_t{1} << 20, 6, 100), expected);
}

TEST(ConvertPaneTextFast, ReportsProgressUpToTheWholeText) {
  const auto codePage = MakeCodePage("1252");
  const std::string text = Lines(300000, "progress ");
  for (const unsigned threads : {1u, 4u}) {
    std::size_t last = 0, calls = 0;
    bool monotonic = true;
    ParallelConversionOptions options;
    options.threads = threads;
    // The callback changes plain variables without a lock, so it relies on progress calls not
    // overlapping, even with four threads. A repeated value is accepted, a falling one is not.
    options.progress = [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, text.size());
      monotonic = monotonic && done >= last;
      last = done;
      ++calls;
    };
    std::string result;
    ConvertPaneTextParallel(text, {"s - z"}, *codePage, result, kMemoCapacity, options);
    EXPECT_TRUE(monotonic);
    EXPECT_GT(calls, 1u) << threads;
    EXPECT_EQ(last, text.size()) << threads;
  }
}

}  // namespace
}  // namespace qem

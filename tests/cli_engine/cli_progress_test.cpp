/*
 * Compares the progress texts with values worked out by hand and checks when they reach standard
 * error. FormatProgress and FormatStreamProgress are tested as plain functions; the bar and the
 * ticker run inside StandardErrorOf, which sends descriptor 2 to a temporary file and returns what
 * was written. They are created inside the callable so that they are gone, and the line cleared,
 * before the file is read.
 */
#include "app/cli/cli_progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace qem::cli {
namespace {

TEST(FormatProgress, ShowsBytesSpeedAndTimeLeft) {
  // The bar has 24 cells, so 50% fills 12, while 1 of 61 MB fills none. In that case 60 MB remain
  // at 1 MB/s, hence 1:00. With nothing done there is no speed or time left, and a total of zero
  // counts as 100%.
  struct {
    std::size_t done, total;
    double seconds;
    std::string line;
  } cases[] = {
      {5'000'000, 10'000'000, 2.0,
       "[############------------]  50%  5.0/10.0 MB  2.5 MB/s  0:02 left"},
      {0, 10'000'000, 0.5, "[------------------------]   0%  0.0/10.0 MB"},
      {10'000'000, 10'000'000, 4.0,
       "[########################] 100%  10.0/10.0 MB  2.5 MB/s  0:00 left"},
      {1'000'000, 61'000'000, 1.0,
       "[------------------------]   1%  1.0/61.0 MB  1.0 MB/s  1:00 left"},
      {0, 0, 1.0, "[########################] 100%  0.0/0.0 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(c.done, c.total, c.seconds), c.line);
}

// What the bar writes to standard error, captured in a file.
template <class Use>
std::string StandardErrorOf(Use&& use) {
  // Text buffered earlier must go to the real standard error, not into the capture.
  std::fflush(stderr);
  char name[] = "/tmp/qem-progress-XXXXXX";
  const int file = mkstemp(name);
  const int saved = dup(2);
  dup2(file, 2);
  use();
  // Flushed before descriptor 2 is restored, or buffered text would miss the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  // Opened anew by name, so reading starts at the beginning and not at the offset the writes left.
  std::ifstream in(name, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(name);
  return text;
}

TEST(ProgressBar, DrawsAfterTheDelayAndClearsItself) {
  const std::string drawn = StandardErrorOf([] {
    ProgressBar bar(true, std::chrono::seconds(0));
    // A quarter done fills six of the 24 cells.
    bar.update(1'000'000, 4'000'000);
  });
  EXPECT_EQ(drawn.rfind("\r[######", 0), 0u) << drawn;
  EXPECT_NE(drawn.find("1.0/4.0 MB"), std::string::npos);
  EXPECT_TRUE(drawn.ends_with("\r\033[K")) << "cleared at the end";
}

TEST(ProgressBar, ShortOrDisabledConversionsShowNothing) {
  EXPECT_EQ(StandardErrorOf([] {
              ProgressBar bar(true, std::chrono::hours(1));
              bar.update(1, 2);
            }),
            "");
  EXPECT_EQ(StandardErrorOf([] {
              ProgressBar bar(false, std::chrono::seconds(0));
              bar.update(1, 2);
            }),
            "");
}

// The bar is drawn by time, not by work finished: one long piece of work
// still shows it once the delay has passed.
TEST(ProgressTicker, DrawsOnceTheDelayPassesWithoutWaitingForWork) {
  const std::string drawn = StandardErrorOf([] {
    // A total of 0 selects the form without a bar or percentage.
    ProgressTicker ticker(true, 0, std::chrono::milliseconds(50));
    ticker.add(3'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  });
  EXPECT_EQ(drawn.rfind("\r3.0 MB", 0), 0u) << drawn;
  EXPECT_TRUE(drawn.ends_with("\r\033[K")) << "cleared at the end";
  EXPECT_EQ(StandardErrorOf([] {
              ProgressTicker ticker(false, 10, std::chrono::milliseconds(0));
              ticker.add(5);
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }),
            "");
}

TEST(FormatStreamProgress, ShowsBytesAndSpeedOfAnInputOfUnknownSize) {
  EXPECT_EQ(FormatStreamProgress(12'000'000, 2.0), "12.0 MB  6.0 MB/s");
  EXPECT_EQ(FormatStreamProgress(0, 0.0), "0.0 MB");
}

}  // namespace
}  // namespace qem::cli

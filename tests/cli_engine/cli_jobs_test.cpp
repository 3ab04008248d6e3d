// qem2txt-cli -j N: the same bytes for every N, the capacity stop included.

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

// Over a megabyte, so the command really splits it among threads.
std::string LargeText() {
  std::string text;
  // The running number makes the lines differ, so blocks joined in the wrong order change the
  // output.
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    text += "Line " + std::to_string(i) + " abAB ba shoushi\n";
  }
  return text;
}

TEST_F(CliTest, JobsGiveTheSameOutputAsTheReference) {
  // The entries build on each other. "abAB" becomes "xx" and then "yyyy", as case is ignored;
  // "shoushi" becomes "sshi" and then "hi". Each line thus passes through several replacements,
  // one of them empty.
  const std::string dictionaryText = "ab - x\r\nX - yy\r\nshou - s\r\nss - \r\n";
  const std::string dictionary = Write("dic.txt", dictionaryText);
  const std::string input = Write("in.qem", LargeText());

  const auto codePage = MakeCodePage("1252");
  LineList lines;
  LoadDictionary(lines, dictionary);
  std::string expected;
  ConvertPaneTextReference(ReadPaneText(input, *codePage), lines, *codePage, expected);

  for (const std::string jobs : {"1", "2", "7"}) {
    const ProcessResult run = Cli({"-j", jobs, "-d", dictionary, "-o", "out.txt", input});
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of several megabytes.
    EXPECT_TRUE(ReadBytes(PathOf("out.txt")) == expected) << jobs << " jobs";
    EXPECT_EQ(run.standardError, "") << "no progress bar when standard error is no terminal";
  }
  EXPECT_TRUE(Cli({"-d", dictionary, "-o", "out.txt", input}).exitStatus == 0);
  EXPECT_TRUE(ReadBytes(PathOf("out.txt")) == expected) << "default jobs";
}

TEST_F(CliTest, JobsStopAtALineOverTheCapacityAndWriteNothing) {
  std::string dictionaryText;
  for (int i = 0; i < 6; ++i) dictionaryText += "q - qqqq\r\n";  // 4096 times longer
  const std::string dictionary = Write("dic.txt", dictionaryText);
  // The 20000 letters would grow to 20000 * 4096 = 81,920,000 bytes, over the 67,108,864 of 64
  // MiB, while the single "q" ends at 4096 and is fine. The failing line comes last, after more
  // than 3 MiB that convert normally, so a missing out.txt shows that the earlier part was not
  // left behind.
  const std::string input = Write("in.qem", LargeText() + "q\n" + std::string(20000, 'q'));
  for (const std::string jobs : {"1", "4"}) {
    const ProcessResult run = Cli({"-j", jobs, "-d", dictionary, "-o", "out.txt", input});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError,
              "qem2txt-cli: cannot convert input " + input + ": a line is longer than 64 MiB\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.txt")));
  }
}

TEST_F(CliTest, JobsMustBeAPositiveNumber) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // Zero, a negative number and a word are all usage errors; the dictionary and the input are
  // valid, so the status 2 comes from -j.
  for (const std::string jobs : {"0", "-3", "many"}) {
    EXPECT_EQ(Cli({"-j", jobs, "-d", dictionary}, "a").exitStatus, 2) << jobs;
  }
}

}  // namespace
}  // namespace qem::testing

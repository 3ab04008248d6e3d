// qem2txt-cli --check: findings with line numbers and text, exit 0, 1, or 2 for a dictionary it
// cannot read.

#include <gtest/gtest.h>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

TEST_F(CliTest, CheckReportsEachFindingWithItsLine) {
  const std::string dictionary =
      Write("dic.txt", "ab - x\r\nabc\r\nAB - X\r\n - e\r\nb - y\r\nzbz - q\r\nab - x\r\n");
  const ProcessResult run = Cli({"--check", "-d", dictionary});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput,
            dictionary + ":2: no separator \" - \": the line never converts anything: abc\n" +
                dictionary + ":3: repeats line 1 without regard to case: AB - X\n" + dictionary +
                ":4: empty key: the line never converts anything:  - e\n" + dictionary +
                ":6: shadowed by line 5, whose key \"b\" occurs inside this key: the entry only "
                "matches text that replacements from that line on create: zbz - q\n" +
                dictionary + ":7: repeats line 1: ab - x\n" + dictionary +
                ": 5 findings in 7 lines\n");
  EXPECT_EQ(run.standardError, "");
}

TEST_F(CliTest, CheckReportsWhatReadingAndSpacesHide) {
  // A char array keeps the NUL inside the literal, and sizeof less one drops only the terminator.
  // The byte order mark is a literal of its own because \xBF would otherwise take the a and b
  // after it as hex digits.
  static constexpr char kBytes[] =
      "\xEF\xBB\xBF"
      "ab - x\r\ncd  - y\r\n# old - z\r\nef - w\0gh - v\r\n";
  const std::string dictionary = Write("dic.txt", std::string(kBytes, sizeof kBytes - 1));
  const ProcessResult run = Cli({"--check", "-d", dictionary});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput,
            dictionary +
                ":1: a UTF-8 byte order mark begins the key: the entry never matches text "
                "without one: \xEF\xBB\xBF"
                "ab - x\n" +
                dictionary +
                ":2: a space beside the separator belongs to the key or the replacement: the key "
                "only matches with it, the replacement writes it: cd  - y\n" +
                dictionary +
                ":3: looks like a comment but is a live entry: its key is replaced wherever it "
                "occurs: # old - z\n" +
                dictionary +
                ":4: a NUL byte: reading stops there, so nothing from it on is in the "
                "dictionary: ef - w\n" +
                dictionary + ": 4 findings in 4 lines\n");
}

// The b inside abc is no finding because abc comes first; in the other order it would be shadowed,
// as zbz after b is above.
TEST_F(CliTest, CheckOfACleanDictionaryExitsZero) {
  const std::string dictionary = Write("dic.txt", "abc - x\r\nb - y\r\n");
  const ProcessResult run = Cli({"--check", "-d", dictionary});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, dictionary + ": no findings in 2 lines\n");
}

TEST_F(CliTest, CheckFailsOnAMissingDictionaryAndTakesNoInputs) {
  const ProcessResult missing = Cli({"--check", "-d", "nowhere.txt"});
  EXPECT_EQ(missing.exitStatus, 2);  // not 1, which is for findings
  EXPECT_TRUE(missing.standardError.starts_with("qem2txt-cli: cannot open dictionary nowhere.txt"))
      << missing.standardError;
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // in.qem is never created: the error is about giving an input at all, not about opening it.
  const ProcessResult withInput = Cli({"--check", "-d", dictionary, "in.qem"});
  EXPECT_EQ(withInput.exitStatus, 2);
  EXPECT_NE(withInput.standardError.find("--check takes no input"), std::string::npos);
}

}  // namespace
}  // namespace qem::testing

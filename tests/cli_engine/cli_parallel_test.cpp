// The GNU parallel recipe of docs/cli.md: the input cut into blocks at line
// ends that are always line starts, each block converted by its own
// qem2txt-cli, the results joined in order, gives byte for byte the result
// of a single run.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

bool HaveParallel() { return std::filesystem::exists("/usr/bin/parallel"); }

std::string RandomText(const std::vector<std::string>& pieces, std::size_t count,
                       std::mt19937& random) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

TEST_F(CliTest, ParallelPipeGivesTheResultOfASingleRun) {
  if (!HaveParallel()) GTEST_SKIP() << "GNU parallel is not installed (scripts/packages.d)";
  const std::string dictionary = Write("dic.txt", "a - bb\r\nb - \r\n\x82\xA0 - x\r\n");
  std::mt19937 random(42);
  struct Case {
    const char* codePage;
    const char* recend;   // where blocks may end
    const char* prepare;  // what the input goes through first
    std::string text;
  };
  const Case cases[] = {
      // Single-byte: every LF ends a line; CR LF is never cut, LF CR may be,
      // which gives the same two breaks.
      {"1252", "\\n", "cat",
       RandomText({"a", "A", "b", "\xE9", " ", "\r", "\n", "\r\n", "\n\r", "\r\r"}, 60000, random)},
      // Double-byte: an LF may be the second byte of a character, a CR LF
      // never ends inside one.
      {"932", "\\r\\n", "cat",
       RandomText({"a", "\x82\xA0", "\x81\r", "\x82\n", " ", "\r\n", "\r\n", "\n", "\r"}, 60000,
                  random)},
      // The text ends at its first NUL: everything after it is cut off first.
      {"1252", "\\n", "head -z -n 1",
       RandomText({"a", "b", "\n", "\r\n"}, 30000, random) + std::string(1, '\0') +
           RandomText({"a", "\n"}, 30000, random)},
  };
  for (const Case& c : cases) {
    Write("in.qem", c.text);
    const ProcessResult single = Cli({"-c", c.codePage, "-d", dictionary, "in.qem"});
    ASSERT_EQ(single.exitStatus, 0) << single.standardError;
    const std::string pipeline =
        std::string(c.prepare) + " in.qem | parallel --pipe -k --block 2k --recend '" + c.recend +
        "' '" + kCliPath + "' -j 1 -c " + c.codePage + " -d '" + dictionary + "'";
    ProcessRun run;
    run.args = {"/bin/sh", "-c", pipeline};
    run.environment = {"LC_ALL=C", "HOME=" + folder_.string()};
    const ProcessResult spread = Run(run);
    EXPECT_EQ(spread.exitStatus, 0) << spread.standardError;
    EXPECT_GT(single.standardOutput.size(), 20000u);
    EXPECT_TRUE(spread.standardOutput == single.standardOutput)
        << c.codePage << " " << c.recend << " " << c.prepare << ": the joined result differs";
  }
}

}  // namespace
}  // namespace qem::testing

// Messages and exit statuses: failures, usage errors, help and version.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(CliTest, MissingInputIsNamedAsGiven) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  const ProcessResult run = Cli({"-d", dictionary, "missing.qem"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "qem2txt-cli: Cannot open file missing.qem.\n");
  EXPECT_EQ(run.standardOutput, "");
}

TEST_F(CliTest, MissingDictionaryIsNamedAsGiven) {
  Write("in.qem", "a\n");
  for (const std::string option : {"-d", "--dictionary"}) {
    const ProcessResult run = Cli({option, "nowhere/dic.txt", "-o", "out.txt", "in.qem"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "qem2txt-cli: Cannot open file nowhere/dic.txt.\n");
    EXPECT_FALSE(fs::exists(PathOf("out.txt")));
  }
}

TEST_F(CliTest, WriteFailuresAreReported) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("in.qem", "a\n");
  struct Case {
    std::vector<std::string> output;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", "nowhere/out.txt"}, "qem2txt-cli: Cannot create file nowhere/out.txt.\n"},
      {{"--output-dir", "nowhere"}, "qem2txt-cli: Cannot create file nowhere/in.txt.\n"},
      {{"-o", "/dev/full"}, "qem2txt-cli: Stream write error.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-d", dictionary, "in.qem"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitStatus, 1) << c.message;
    EXPECT_EQ(run.standardError, c.message);
  }
}

TEST_F(CliTest, FullStandardOutputIsAFailure) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  ProcessRun run{{kCliPath, "-d", dictionary}, "a\n", {"LC_ALL=C"}, std::nullopt, "/dev/full"};
  const ProcessResult result = Run(run);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "qem2txt-cli: Stream write error.\n");
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndWriteNothing) {
  Write("dic.txt", "a - b\r\n");
  Write("a.qem", "a\n");
  Write("b.qem", "b\n");
  Write("x/c.qem", "c\n");
  Write("y/c.qem", "c\n");
  fs::create_directory(PathOf("out"));
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // part of the first line
  };
  const Case cases[] = {
      {{"--bogus", "a.qem"}, "--bogus"},
      {{"-o", "out.txt", "a.qem", "b.qem"}, "--output"},
      {{"-o", "out.txt", "--output-dir", "out", "a.qem"}, "excludes"},
      {{"-c", "nonesuch", "-o", "out.txt", "a.qem"}, "nonesuch"},
      {{"--output-dir", "out"}, "standard input"},
      {{"--output-dir", "out", "a.qem", "-"}, "standard input"},
      {{"--output-dir", "out", "x/c.qem", "y/c.qem"}, "out/c.txt"},
      {{"a.qem", "-o"}, "-o"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-d", "dic.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Cli(args);
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_TRUE(run.standardError.starts_with("qem2txt-cli: ")) << run.standardError;
    EXPECT_NE(run.standardError.find(c.reason), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("Usage: qem2txt-cli "), std::string::npos);
    EXPECT_FALSE(fs::exists(PathOf("out.txt")));
    EXPECT_TRUE(fs::is_empty(PathOf("out")));
  }
}

TEST_F(CliTest, ResultNeverReplacesTheDictionary) {
  const std::string bytes = "a - b\n";
  Write("dic.txt", bytes);
  Write("dic.qem", "a\n");
  fs::create_directory(PathOf("sub"));
  fs::create_symlink(PathOf("dic.txt"), PathOf("sub/link.txt"));
  const std::vector<std::string> cases[] = {
      {"-d", "dic.txt", "-o", "dic.txt", "dic.qem"},
      {"-d", "dic.txt", "-o", "./sub/../dic.txt", "dic.qem"},
      {"-d", "sub/link.txt", "-o", "dic.txt", "dic.qem"},
      {"-d", "dic.txt", "--output-dir", ".", "dic.qem"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitStatus, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.standardError.find("would replace the dictionary"), std::string::npos)
        << run.standardError;
    EXPECT_EQ(ReadBytes(PathOf("dic.txt")), bytes);
  }
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::string option;
    std::string expected;  // part of the output
  };
  const Case cases[] = {
      {"--help", "--output-dir"},
      {"-h", "--codepage"},
      {"--version", std::string("qem2txt-cli ") + QEM_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli({c.option});
    EXPECT_EQ(run.exitStatus, 0) << c.option;
    EXPECT_EQ(run.standardError, "") << c.option;
    EXPECT_NE(run.standardOutput.find(c.expected), std::string::npos) << run.standardOutput;
  }
}

}  // namespace
}  // namespace qem::testing

// The command-line habits of sed, grep and iconv: the last of a repeated
// option counts, "-d -" reads the dictionary from standard input, --check
// tells findings from an unreadable dictionary, lists and help fail on a
// full output, and the progress bar covers the whole run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/codepage_names.h"
#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(CliTest, TheLastOfARepeatedValueOptionCounts) {
  Write("good.txt", "a - b\r\n");
  Write("other.txt", "a - z\r\n");
  Write("in.qem", "xa\n");
  struct Case {
    std::vector<std::string> args;
    std::string file;      // where the result is
    std::string expected;  // its bytes
  };
  const Case cases[] = {
      {{"-d", "other.txt", "-d", "good.txt", "in.qem"}, "", "xb\r\n"},
      {{"-d", "missing.txt", "--dictionary=good.txt", "in.qem"}, "", "xb\r\n"},
      {{"-d", "good.txt", "-o", "first.txt", "-o", "out.txt", "in.qem"}, "out.txt", "xb\r\n"},
      {{"-d", "good.txt", "--output-dir", "one", "--output-dir", "two", "in.qem"},
       "two/in.txt",
       "xb\r\n"},
      {{"-d", "good.txt", "--line-break", "crlf", "--line-break=lf", "in.qem"}, "", "xb\n"},
      {{"-d", "good.txt", "-c", "932", "-c", "1252", "-j", "3", "-j1", "in.qem"}, "", "xb\r\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(c.file.empty() ? run.standardOutput : ReadBytes(PathOf(c.file)), c.expected);
  }
  EXPECT_FALSE(fs::exists(PathOf("first.txt")));
  EXPECT_FALSE(fs::exists(PathOf("one")));
  // Each value is still checked as given.
  const ProcessResult wrong = Cli({"-c", "nonesuch", "-c", "1252", "-d", "good.txt", "in.qem"});
  EXPECT_EQ(wrong.exitStatus, 2);
}

TEST_F(CliTest, DashDictionaryIsReadFromStandardInput) {
  Write("in.qem", "xa\nxc\n");
  const ProcessResult run = Cli({"-d", "-", "in.qem"}, "a - b\r\nc - d");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "xb\r\nxd\r\n");
  // A NUL byte is refused as in a file: the lines before it are not all of it.
  const ProcessResult nul = Cli({"-d", "-", "in.qem"}, std::string("a - b\r\nc - d\0e - f", 17));
  EXPECT_EQ(nul.exitStatus, 1);
  EXPECT_EQ(nul.standardError,
            "qem2txt-cli: dictionary - holds a NUL byte in line 2, where reading stops\n");
  EXPECT_EQ(nul.standardOutput, "");

  const ProcessResult check = Cli({"--check", "-d", "-"}, "a - b \r\n");
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.standardOutput.find("-:1: a space ends the replacement"), std::string::npos)
      << check.standardOutput;

  // The text cannot come from standard input as well.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-d", "-"}, std::vector<std::string>{"-d", "-", "in.qem", "-"}}) {
    const ProcessResult refused = Cli(args, "a - b\r\n");
    EXPECT_EQ(refused.exitStatus, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(refused.standardError.starts_with(
        "qem2txt-cli: -d - reads the dictionary from standard input, so the text cannot come "
        "from there too\n"))
        << refused.standardError;
    EXPECT_EQ(refused.standardOutput, "");
  }
}

TEST_F(CliTest, CheckExitsByWhatItFound) {
  Write("clean.txt", "a - b\r\n");
  Write("two.txt", "a - b\r\nc - d\r\n");
  Write("findings.txt", "a - b \r\nc - d\r\n");
  fs::create_directory(PathOf("folder"));
  struct Case {
    std::string dictionary;
    int status;
    std::string lastLine;  // of standard output, "" for none
  };
  const Case cases[] = {
      {"clean.txt", 0, "clean.txt: no findings in 1 line\n"},
      {"two.txt", 0, "two.txt: no findings in 2 lines\n"},
      {"findings.txt", 1, "findings.txt: 1 finding in 2 lines\n"},
      {"missing.txt", 2, ""},
      {"folder", 2, ""},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli({"--check", "-d", c.dictionary});
    SCOPED_TRACE(c.dictionary);
    EXPECT_EQ(run.exitStatus, c.status) << run.standardError;
    EXPECT_TRUE(run.standardOutput.ends_with(c.lastLine)) << run.standardOutput;
    EXPECT_EQ(run.standardError.empty(), c.status != 2) << run.standardError;
  }
}

TEST_F(CliTest, WhatIsPrintedInsteadOfConvertingFailsOnAFullOutput) {
  for (const std::string option : {"--help", "--version", "--list-codepages", "--list-options"}) {
    ProcessRun run{{kCliPath, option}, "", {"LC_ALL=C"}, std::nullopt, "/dev/full"};
    const ProcessResult result = Run(run);
    EXPECT_EQ(result.exitStatus, 1) << option;
    EXPECT_EQ(result.standardError,
              "qem2txt-cli: cannot write standard output: No space left on device\n")
        << option;
  }
}

// Each line: the number, then every name; -c takes each of them.
TEST_F(CliTest, ListedCodePagesAreTheOnesAccepted) {
  const ProcessResult run = Cli({"--list-codepages"});
  ASSERT_EQ(run.exitStatus, 0);
  std::string expected;
  for (const CodePageNames& page : SupportedCodePageNames()) {
    expected += std::to_string(page.number);
    for (const std::string& name : page.names) {
      expected += " " + name;
      EXPECT_EQ(CodePageNumber(name), page.number) << name;
    }
    expected += "\n";
  }
  EXPECT_EQ(run.standardOutput, expected);
  Write("dic.txt", "a - b\r\n");
  for (const std::string name : {"windows-31j", "cp20866", "iso8859-15", "ansi_x3.4-1968"}) {
    EXPECT_EQ(Cli({"--check", "-d", "dic.txt", "-c", name}).exitStatus, 0) << name;
  }
}

// Three inputs, the last one a pipe that waits: the bar, drawn at once for
// the test, shows the bytes of the first two during that wait, since it
// counts the whole run and not one input.
TEST_F(CliTest, ProgressBarCoversEveryInputOfTheRun) {
  Write("dic.txt", "a - b\r\n");
  const std::string line(99, 'a');
  std::string bytes;
  while (bytes.size() < 400'000) bytes += line + "\n";
  Write("one.qem", bytes);
  Write("two.qem", bytes);
  const std::string fifo = PathOf("three.qem").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread feeder([&fifo] {
    const int out = open(fifo.c_str(), O_WRONLY);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const ssize_t written = write(out, "a\n", 2);
    (void)written;
    close(out);
  });
  const ProcessResult run = Cli({"--progress", "-d", "dic.txt", "one.qem", "two.qem", "three.qem"},
                                "", {"LC_ALL=C", "QEM2TXT_TEST_PROGRESS_DELAY_MS=0"});
  feeder.join();
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardError.find("\r0.8 MB"), std::string::npos) << run.standardError;
  EXPECT_TRUE(run.standardError.ends_with("\r\033[K")) << "the bar is taken off at the end";
}

}  // namespace
}  // namespace qem::testing

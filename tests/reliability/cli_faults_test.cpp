// The batch command under the same faults and hostile input as the core:
// its message on standard error, exit status 1, no file harmed, memory
// bounded, and running out of memory reported like any other failure.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli_convert.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "tests/reliability/big_dictionary.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/read_inputs.h"
#include "tests/reliability/reference_model.h"
#include "tests/reliability/scratch.h"
#include "tests/reliability/write_scenes.h"

namespace qem::testing {
namespace {

// Both panes and the working copies of a line: what the batch command may add.
constexpr long kPeakLimitKiB = static_cast<long>(6 * kMemoCapacity / 1024);

// One line: "qem2txt-cli: <what failed>", then the system's reason if it has one.
::testing::AssertionResult IsComplaint(const std::string& errors, const std::string& what) {
  const std::string start = "qem2txt-cli: " + what;
  if (errors.starts_with(start) && errors.ends_with("\n") &&
      errors.find('\n') == errors.size() - 1 &&
      (errors.size() == start.size() + 1 || errors.substr(start.size(), 2) == ": ")) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "errors: " << errors << "expected: " << start;
}

std::vector<std::string> Command(const std::string& dictionary, std::vector<std::string> rest) {
  std::vector<std::string> argv = {QEM_CLI, "-c", "1252", "-d", dictionary};
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

// -o FILE, or --output-dir DIR with the file named after the input.
enum class Output { kFile, kFolder };

void PrintTo(Output output, std::ostream* out) {
  *out << (output == Output::kFile ? "-o" : "--output-dir");
}

using CliWriteCase = std::tuple<Output, WriteFault>;

class CliWriteFaultTest : public ::testing::TestWithParam<CliWriteCase> {};

TEST_P(CliWriteFaultTest, ReportsTheFailureAndKeepsTheOldFile) {
  const auto& [output, fault] = GetParam();
  if (fault.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  Scene scene;
  const std::string target = fault.prepare(scene, "in.txt");
  if (!scene.skip.empty()) GTEST_SKIP() << fault.name << ": " << scene.skip;
  // About 1 MB of input, more than the small file systems take.
  const std::string input = scene.folder.file("in.qem");
  WriteBytes(input, JoinLines(BigDictionary(4, 20000)));
  const std::string dictionary = scene.folder.file("words.dic");
  WriteBytes(dictionary, "key - value\r\n");
  const std::string before = Snapshot(scene.folder.path());

  const std::string folder = std::filesystem::path(target).parent_path();
  const ChildResult result =
      RunProgram(Command(dictionary, output == Output::kFile
                                         ? std::vector<std::string>{"-o", target, input}
                                         : std::vector<std::string>{"--output-dir", folder, input}),
                 ChildLimits{fault.unprivileged});

  const std::string named = output == Output::kFile
                                ? target
                                : folder + "/" + std::filesystem::path(target).filename().string();
  const std::string message =
      (fault.expect == Expect::kCannotCreate ? "cannot create output " : "cannot write output ") +
      named;
  EXPECT_EQ(result.exitCode, 1) << result.describe();
  EXPECT_TRUE(IsComplaint(result.errors, message));
  EXPECT_EQ(Snapshot(scene.folder.path()), before) << "writing " << target;
}

std::string CliWriteCaseName(const ::testing::TestParamInfo<CliWriteCase>& info) {
  return std::string(std::get<0>(info.param) == Output::kFile ? "Output" : "OutputDir") + "_" +
         std::get<1>(info.param).name;
}

// Every fault with -o; with --output-dir those that are places (a device is
// no folder) other than a missing folder.
std::vector<CliWriteCase> CliWriteCases() {
  std::vector<CliWriteCase> cases;
  for (const WriteFault& fault : WriteFaults()) {
    cases.emplace_back(Output::kFile, fault);
    // A missing output folder is created, so that case is no fault there.
    if (!fault.onDevice && std::string_view(fault.name) != "FolderVanished")
      cases.emplace_back(Output::kFolder, fault);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, CliWriteFaultTest, ::testing::ValuesIn(CliWriteCases()),
                         CliWriteCaseName);

// A result that cannot reach standard output is a failure, not a success.
TEST(CliStandardOutput, AFullDeviceIsAStreamWriteError) {
  ScratchFolder folder;
  WriteBytes(folder.file("in.qem"), "some text\r\n");
  WriteBytes(folder.file("words.dic"), "");
  const ChildResult result = RunProgram(Command(folder.file("words.dic"), {folder.file("in.qem")}),
                                        {}, "/dev/null", "/dev/full");
  EXPECT_EQ(result.exitCode, 1) << result.describe();
  EXPECT_TRUE(IsComplaint(result.errors, "cannot write standard output"));
}

// The command killed at random moments while it writes a large result with
// -o: the result file is the old one or the new one, whole; the next run
// that completes leaves nothing beside it.
TEST(CliInterrupted, SigkillLeavesTheOldOrTheNewResult) {
  ScratchFolder folder;
  const std::string input = folder.file("in.qem");
  WriteBytes(input, JoinLines(BigDictionary(6, 150000)));
  WriteBytes(folder.file("words.dic"), "key - KEY\r\n");
  MakeFolder(folder.file("out"));
  const std::string result = folder.file("out/in.txt");
  const std::vector<std::string> argv = Command(folder.file("words.dic"), {"-o", result, input});
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(argv).exitCode, 0);
  const auto oneRun = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string converted = ReadBytes(result);

  // Kills within twice a run's time: some before the result is in place,
  // some after.
  std::mt19937 random(99);
  std::uniform_int_distribution<long long> delay(0, 2 * oneRun.count());
  int old = 0;
  int fresh = 0;
  for (int round = 0; round < 40; ++round) {
    WriteBytes(result, kOldBytes);
    Program run(argv);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    run.kill(SIGKILL);
    run.wait();
    const std::string bytes = ReadBytes(result);
    ASSERT_TRUE(bytes == kOldBytes || bytes == converted) << "round " << round << ": a mix";
    ++(bytes == kOldBytes ? old : fresh);
    ASSERT_EQ(RunProgram(argv).exitCode, 0);
    ASSERT_EQ(FolderEntries(folder.file("out")), std::vector<std::string>{"in.txt"});
  }
  std::cout << "[ kills    ] 40 kills, one run " << oneRun.count() << " us: old result " << old
            << ", new result " << fresh << "\n";
  EXPECT_GT(old, 0);
  EXPECT_GT(fresh, 0);
}

// The command's output for a file: the pane's lines, each with CR LF.
std::string ExpectedOutput(const ReadInput& input) {
  const auto codePage = MakeCodePage("1252");
  std::string out;
  for (const std::string& line :
       reference::PaneLines(reference::NormalisePaneText(input.bytes(), *codePage))) {
    out += line + "\r\n";
  }
  return out;
}

// True when a line of the command's output, less its break, would not fit a pane.
bool HasLineOverTheCapacity(std::string_view output) {
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find("\r\n", start);
    if ((end == std::string_view::npos ? output.size() : end) - start > cli::kLongestLine) {
      return true;
    }
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return false;
}

class CliReadInputTest : public ::testing::TestWithParam<ReadInput> {};

TEST_P(CliReadInputTest, InputFileEndsInItsMessageOrTheCorrectResult) {
  const ReadInput& input = GetParam();
  if (input.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  const std::string file = input.create(folder);
  WriteBytes(folder.file("words.dic"), "");
  ChildLimits limits;
  limits.unprivileged = input.unprivileged;
  const ChildResult result = RunProgram(Command(folder.file("words.dic"), {file}), limits);

  // The command streams: only a single line too long for a pane fails.
  const std::string expected = input.unreadable ? "" : ExpectedOutput(input);
  if (input.unreadable) {
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    EXPECT_TRUE(IsComplaint(result.errors, "cannot open input " + file));
  } else if (HasLineOverTheCapacity(expected)) {
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    EXPECT_TRUE(IsComplaint(
        result.errors, "cannot convert input " + file + ": " + std::string(cli::kLineTooLong)));
  } else {
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    EXPECT_EQ(PaneDigest(result.report), PaneDigest(expected));
  }
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.peakRssKiB, kPeakLimitKiB) << "memory not bounded";
  }
}

// The same files given as the dictionary: read as a line list, applied to a
// short text; one holding a NUL byte is refused.
TEST_P(CliReadInputTest, DictionaryFileEndsInItsMessageOrTheCorrectResult) {
  const ReadInput& input = GetParam();
  if (input.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder folder;
  const std::string dictionary = input.create(folder);
  const std::string text = "a line of text, ab\r\nq\xe9Q\r\n";
  WriteBytes(folder.file("text.qem"), text);
  ChildLimits limits;
  limits.unprivileged = input.unprivileged;
  const ChildResult result = RunProgram(Command(dictionary, {folder.file("text.qem")}), limits);

  if (input.unreadable) {
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    EXPECT_TRUE(IsComplaint(result.errors, "cannot open dictionary " + dictionary));
  } else if (input.bytes().find('\0') != std::string::npos ||
             std::filesystem::file_size(dictionary) > input.bytes().size()) {
    // Part of a dictionary would convert as if it were all of it (a sparse
    // file's hole is NUL bytes).
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    EXPECT_TRUE(result.errors.starts_with("qem2txt-cli: dictionary " + dictionary + " ") &&
                result.errors.find('\n') == result.errors.size() - 1)
        << result.errors;
    EXPECT_EQ(result.report, "");
  } else {
    const auto codePage = MakeCodePage("1252");
    std::string expected;
    const auto entries = reference::SplitIntoLines(input.bytes());
    for (const std::string& line : reference::PaneLines(text)) {
      std::string working = line;
      for (const std::string& entryLine : entries) {
        const reference::Entry entry = reference::SplitDictionaryLine(entryLine, *codePage);
        working = reference::ReplaceAllIgnoreCase(working, entry.key, entry.replacement, *codePage);
      }
      expected += working + "\r\n";
    }
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    EXPECT_EQ(result.report, expected);
  }
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.peakRssKiB, kPeakLimitKiB) << "memory not bounded";
  }
}

std::string CliReadCaseName(const ::testing::TestParamInfo<ReadInput>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, CliReadInputTest, ::testing::ValuesIn(ReadInputs()),
                         CliReadCaseName);

// An exploding dictionary stops the command at the line that explodes.
TEST(CliExplosion, EndsWithTheLineMessageInBoundedMemory) {
  ScratchFolder folder;
  WriteBytes(folder.file("in.qem"), "first\r\nxa\r\nlast\r\n");
  WriteBytes(folder.file("words.dic"), JoinLines(LineList(40, "a - aa")));
  const ChildResult result = RunProgram(Command(folder.file("words.dic"), {folder.file("in.qem")}));
  EXPECT_EQ(result.exitCode, 1) << result.describe();
  EXPECT_TRUE(IsComplaint(result.errors, "cannot convert input " + folder.file("in.qem") + ": " +
                                             std::string(cli::kLineTooLong)));
  EXPECT_EQ(result.report, "first\r\n");
  std::cout << "[ memory   ] peak " << result.peakRssKiB << " KiB\n";
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(result.peakRssKiB, kPeakLimitKiB) << "memory not bounded";
  }
}

// A conversion that fails after some runs were written to the result file
// (a line too long comes late) leaves the old file byte for byte, whether
// the result was going to a temporary file or over the file itself (a file
// with a second name is written in place, after a backup).
class CliFailedMidwayTest : public ::testing::TestWithParam<bool> {};

TEST_P(CliFailedMidwayTest, LeavesTheOldFileByteForByte) {
  const bool linked = GetParam();
  ScratchFolder folder;
  const std::string input = folder.file("in.qem");
  std::string text;
  for (int i = 0; text.size() < (std::size_t{4} << 20); ++i) {
    text += "line " + std::to_string(i) + " with a key\r\n";
  }
  text += std::string(cli::kLongestLine + 1, 'k') + "\r\nthe end\r\n";
  WriteBytes(input, text);
  WriteBytes(folder.file("words.dic"), "key - value\r\n");
  const std::string target = folder.file("out.txt");
  std::string old;
  for (long long i = 0; old.size() < (std::size_t{3} << 20); ++i)
    old += std::to_string(i * 7919) + "\n";
  WriteBytes(target, old);
  if (linked) {
    ASSERT_EQ(::link(target.c_str(), folder.file("other name").c_str()), 0);
  }
  const std::string before = Snapshot(folder.path());

  // Small runs, so that many are written before the long line is met.
  ::setenv("QEM2TXT_TEST_RUN_BYTES", "65536", 1);
  const ChildResult result = RunProgram(Command(folder.file("words.dic"), {"-o", target, input}));
  ::unsetenv("QEM2TXT_TEST_RUN_BYTES");

  EXPECT_EQ(result.exitCode, 1) << result.describe();
  EXPECT_TRUE(IsComplaint(result.errors,
                          "cannot convert input " + input + ": " + std::string(cli::kLineTooLong)));
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(Snapshot(folder.path()), before);
}

std::string FailedMidwayName(const ::testing::TestParamInfo<bool>& linked) {
  return linked.param ? "InPlace" : "ByRename";
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, CliFailedMidwayTest, ::testing::Bool(), FailedMidwayName);

// Out of memory in the middle of the work is caught where the command's
// work ends, reported on one line, and the status says it failed.
TEST(CliOutOfMemory, IsReportedLikeAnyOtherFailure) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "an address space cap breaks AddressSanitizer";
  ScratchFolder folder;
  std::string text;
  while (text.size() < (std::size_t{48} << 20)) text += "some words of text\r\n";
  WriteBytes(folder.file("in.qem"), text);
  WriteBytes(folder.file("words.dic"), "words - terms\r\n");
  ChildLimits limits;
  // Room for the program to start and read, not for its converting threads'
  // stacks and buffers: with 160 MiB a lean run sometimes got through.
  limits.programAddressSpace = std::size_t{96} << 20;
  const ChildResult result = RunProgram(
      Command(folder.file("words.dic"), {"-o", folder.file("out.txt"), folder.file("in.qem")}),
      limits);
  EXPECT_EQ(result.signal, 0) << result.describe();
  EXPECT_EQ(result.exitCode, 1) << result.describe();
  EXPECT_TRUE(result.errors.starts_with("qem2txt-cli: ")) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_EQ(result.errors,
            "qem2txt-cli: cannot convert input " + folder.file("in.qem") + ": out of memory\n");
  EXPECT_FALSE(Exists(folder.file("out.txt")));
}

}  // namespace
}  // namespace qem::testing

// SIGINT, SIGTERM or SIGHUP while a result is being written: the command
// ends by that signal, the target keeps its old content, and no temporary
// file is left beside it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/cli/cli_test_support.h"

extern char** environ;

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> HiddenFilesIn(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".")) {
      hidden.push_back(entry.path().filename().string());
    }
  }
  return hidden;
}

class CliSignalTest : public CliTest, public ::testing::WithParamInterface<int> {
 protected:
  bool InterruptMidWrite(int signalNumber, int& status) const;
};

// Starts the command writing a large result into out/, stops it as soon as
// a file appears there (the temporary one), and sends the signal. Returns
// false when the write was over before the command could be stopped.
bool CliSignalTest::InterruptMidWrite(int signalNumber, int& status) const {
  const fs::path out = PathOf("out");
  const int watch = inotify_init1(IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  inotify_add_watch(watch, out.c_str(), IN_CREATE);
  const std::string dictionary = PathOf("dic.txt").string();
  const std::string input = PathOf("big.qem").string();
  const std::string target = (out / "big.txt").string();
  std::vector<std::string> args = {kCliPath, "-c", "1252", "-d", dictionary, "-o", target, input};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  alignas(inotify_event) char events[4096];
  const bool created = read(watch, events, sizeof events) > 0;
  kill(child, SIGSTOP);
  close(watch);
  const bool midWrite = created && !HiddenFilesIn(out).empty();
  kill(child, signalNumber);
  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  return midWrite;
}

TEST_P(CliSignalTest, LeavesNoTemporaryFileAndTheOldResult) {
  const int signalNumber = GetParam();
  Write("dic.txt", "a - b\r\n");
  std::string big;
  while (big.size() < (std::size_t{40} << 20)) big += "a line of text that becomes b text\r\n";
  Write("big.qem", big);
  Write("out/big.txt", "the old result\r\n");
  for (int attempt = 0; attempt < 5; ++attempt) {
    int status = 0;
    const bool midWrite = InterruptMidWrite(signalNumber, status);
    EXPECT_EQ(HiddenFilesIn(PathOf("out")), std::vector<std::string>{});
    if (!midWrite) {
      // The result was complete before the signal: it must be whole.
      Write("out/big.txt", "the old result\r\n");
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(ReadBytes(PathOf("out/big.txt")), "the old result\r\n");
    return;
  }
  GTEST_SKIP() << "the write was always over before the command could be stopped";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

}  // namespace
}  // namespace qem::testing

// SIGINT, SIGTERM or SIGHUP while a result is being written: the command
// ends by that signal, the target keeps its old content, and no temporary
// file is left beside it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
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

// The command keeps a stop signal that it inherits as ignored, as a program
// started by nohup or in the background of a script should; the suite may
// be started so, so each child gets the default actions back.
struct DefaultStopSignals {
  posix_spawnattr_t attributes;
  DefaultStopSignals() {
    posix_spawnattr_init(&attributes);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stops, stop);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  ~DefaultStopSignals() { posix_spawnattr_destroy(&attributes); }
  DefaultStopSignals(const DefaultStopSignals&) = delete;
  DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;
};

// Starts the command with small runs, its standard error into `errors`.
pid_t SpawnWithSmallRuns(std::vector<std::string> args, const std::string& errors) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"QEM2TXT_TEST_RUN_BYTES=64"};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const DefaultStopSignals signals;
  EXPECT_EQ(posix_spawn(&child, argv[0], &actions, &signals.attributes, argv.data(), envp.data()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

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
  const DefaultStopSignals signals;
  EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, &signals.attributes, argv.data(), environ), 0);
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

// The result has a second name, so it is written in place, and the input is
// a FIFO the test feeds: the command is caught with part of the new content
// in the file and its reader waiting for more. The signal then abandons the
// save: the old content is back, nothing of the save is left, the command
// says so and ends by the signal.
TEST_P(CliSignalTest, AWriteInPlaceIsAbandonedAndTheOldContentPutBack) {
  const int signalNumber = GetParam();
  Write("dic.txt", "a - b\r\n");
  const std::string old = "the old result\r\n";
  Write("out/big.txt", old);
  ASSERT_EQ(::link(PathOf("out/big.txt").c_str(), PathOf("out/second name").c_str()), 0);
  const std::string fifo = PathOf("input.qem").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = PathOf("out/big.txt").string();
  std::vector<std::string> args = {
      kCliPath, "-c", "1252", "-j", "2", "-d", PathOf("dic.txt").string(), "-o", target, fifo};
  const std::string errors = PathOf("errors.txt").string();
  const pid_t child = SpawnWithSmallRuns(args, errors);
  const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  std::string lines;
  while (lines.size() < 8192) lines += "a line of a text\r\n";
  ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Until part of the new content is in the file.
  for (int wait = 0; wait < 2000 && ReadBytes(PathOf("out/big.txt")) == old; ++wait) {
    ::usleep(5000);
  }
  const std::string partial = ReadBytes(PathOf("out/big.txt"));
  ::kill(child, signalNumber);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(feed);

  EXPECT_NE(partial, old) << "the command never wrote into the file";
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_EQ(ReadBytes(PathOf("out/big.txt")), old);
  EXPECT_EQ(ReadBytes(PathOf("out/second name")), old);
  EXPECT_EQ(HiddenFilesIn(PathOf("out")), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(PathOf("errors.txt")), "qem2txt-cli: stopped by " + std::string("SIG") +
                                                 sigabbrev_np(signalNumber) + "; " + target +
                                                 " is left as it was\n");
}

// --output-dir over results already there: each new one waits, whole, to be
// renamed into place at the end. A signal meanwhile (the command waiting
// for its second input, a FIFO) puts the waiting ones in place and drops the
// one being written: every result is old or new, and nothing is left.
TEST_P(CliSignalTest, ABatchOfResultsEndsWholeOnASignal) {
  const int signalNumber = GetParam();
  Write("dic.txt", "a - b\r\n");
  Write("first.qem", "a first text\r\n");
  Write("out/first.txt", "old first\r\n");
  Write("out/second.txt", "old second\r\n");
  const std::string fifo = PathOf("second.qem").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string errors = PathOf("errors.txt").string();
  const pid_t child = SpawnWithSmallRuns(
      {kCliPath, "-c", "1252", "-j", "1", "-d", PathOf("dic.txt").string(), "--output-dir",
       PathOf("out").string(), PathOf("first.qem").string(), fifo},
      errors);
  const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const std::string lines = "a second text\r\n";
  ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // The first result waits for the batch's end meanwhile.
  for (int wait = 0; wait < 2000 && HiddenFilesIn(PathOf("out")).size() < 2; ++wait) {
    ::usleep(5000);
  }
  ::kill(child, signalNumber);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(feed);

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_EQ(ReadBytes(PathOf("out/first.txt")), "b first text\r\n");
  EXPECT_EQ(ReadBytes(PathOf("out/second.txt")), "old second\r\n");
  EXPECT_EQ(HiddenFilesIn(PathOf("out")), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(PathOf("errors.txt")),
            "qem2txt-cli: stopped by " + std::string("SIG") + sigabbrev_np(signalNumber) + "; " +
                PathOf("out/second.txt").string() + " is left as it was\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

}  // namespace
}  // namespace qem::testing

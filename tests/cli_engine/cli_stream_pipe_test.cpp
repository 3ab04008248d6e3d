// qem2txt-cli as a line filter: small runs through real files and pipes give
// the whole-text result, and a line written to a pipe comes out converted
// while the pipe is still open (tail -f log | qem2txt-cli).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

std::string Reference(const std::string& input, const std::string& dictionaryFile,
                      const char* codePageName) {
  const auto codePage = MakeCodePage(codePageName);
  LineList dictionary;
  LoadDictionary(dictionary, dictionaryFile);
  std::string result;
  ConvertPaneTextReference(NormalisePaneText(input, *codePage), dictionary, *codePage, result);
  return result;
}

TEST_F(CliTest, SmallRunsFromFilesAndPipesGiveTheWholeTextResult) {
  const std::string dictionary = Write("dic.txt", "a - bb\r\n\x81\x40 - x\r\nb - \r\n");
  std::mt19937 random(99);
  const std::string pieces[] = {"a", "b", "\x81", "\x81\x40", "\r", "\n", "\r\n", "\n\r", "c"};
  for (int round = 0; round < 12; ++round) {
    std::string input;
    for (int i = 0; i < 300; ++i) input += pieces[random() % std::size(pieces)];
    if (round % 4 == 3) input.insert(random() % input.size(), 1, '\0');
    const std::string file = Write("in.qem", input);
    for (const char* codePage : {"1252", "932"}) {
      const std::string expected = Reference(input, dictionary, codePage);
      for (const char* runBytes : {"1", "3", "17"}) {
        const std::vector<std::string> env = {"LC_ALL=C",
                                              std::string("QEM2TXT_TEST_RUN_BYTES=") + runBytes};
        const ProcessResult fromFile =
            Cli({"-j", "3", "-c", codePage, "-d", dictionary, file}, {}, env);
        EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
        EXPECT_TRUE(fromFile.standardOutput == expected) << codePage << " run " << runBytes;
        const ProcessResult fromPipe =
            Cli({"-j", "2", "-c", codePage, "-d", dictionary}, input, env);
        EXPECT_TRUE(fromPipe.standardOutput == expected) << codePage << " run " << runBytes;
        const ProcessResult toFile =
            Cli({"-j", "4", "-c", codePage, "-d", dictionary, "-o", "out.txt", file}, {}, env);
        EXPECT_EQ(toFile.exitStatus, 0) << toFile.standardError;
        EXPECT_TRUE(ReadBytes(PathOf("out.txt")) == expected) << codePage << " run " << runBytes;
      }
    }
  }
}

// The command with its standard input and output on pipes the test holds.
class LiveFilter {
 public:
  // Standard error goes to `errors` in `folder`.
  LiveFilter(const std::string& dictionary, const std::string& folder,
             const char* option = nullptr) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int errors = open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(errors, 2);
      close(errors);
      setenv("LC_ALL", "C", 1);
      execl(kCliPath.c_str(), kCliPath.c_str(), "-d", dictionary.c_str(), option, nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~LiveFilter() {
    if (input_ >= 0) close(input_);
    close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeInput() {
    close(input_);
    input_ = -1;
  }
  // What the command printed until `size` bytes came or ten seconds passed.
  std::string receive(std::size_t size) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(output_, buffer, sizeof buffer);
      if (count <= 0) break;
      got.append(buffer, static_cast<std::size_t>(count));
    }
    return got;
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

TEST_F(CliTest, APipeIsConvertedLineByLineWhileItStaysOpen) {
  const std::string dictionary = Write("dic.txt", "^thx - thanks\r\n");
  LiveFilter filter(dictionary, folder_.string());
  filter.send("^thx 1\n");
  EXPECT_EQ(filter.receive(10), "thanks 1\r\n");
  // A line whose end is still to come waits for it; a CR may still be
  // followed by its LF.
  filter.send("^thx 2\r");
  filter.send("\n^th");
  EXPECT_EQ(filter.receive(10), "thanks 2\r\n");
  filter.send("x 3");
  filter.closeInput();
  EXPECT_EQ(filter.receive(10), "thanks 3\r\n");
  EXPECT_EQ(filter.wait(), 0);
}

// The bar goes by time: a stream that converts a line and then waits shows
// it after about a second when asked to, and never on its own when standard
// error is no terminal.
TEST_F(CliTest, ProgressOnAStreamAppearsAfterASecondOnlyWhenAsked) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  for (const char* option : {"--progress", "--no-progress", static_cast<const char*>(nullptr)}) {
    LiveFilter filter(dictionary, folder_.string(), option);
    filter.send("a\n");
    EXPECT_EQ(filter.receive(3), "b\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    filter.closeInput();
    EXPECT_EQ(filter.wait(), 0);
    const std::string errors = ReadBytes(PathOf("errors"));
    if (option != nullptr && std::string(option) == "--progress") {
      EXPECT_NE(errors.find("0.0 MB"), std::string::npos) << ::testing::PrintToString(errors);
      EXPECT_TRUE(errors.ends_with("\r\033[K")) << "the bar is cleared at the end";
    } else {
      EXPECT_EQ(errors, "") << (option != nullptr ? option : "no option");
    }
  }
}

}  // namespace
}  // namespace qem::testing

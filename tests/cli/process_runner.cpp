/*
 * Starts a child program, gives it its input and gathers its output and exit status. RunProcess
 * makes the pipes, lists the child's descriptors as spawn actions and spawns it with an
 * environment stripped of our locale. It then closes the child's ends on our side, hands its own
 * three ends to Exchange, and waits for the child only after that loop has closed them all.
 */
#include "tests/cli/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace qem::testing {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec on both ends leaves the child only the copies that dup2 makes as descriptors
    // 0, 1 and 2.
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
    read = fds[0];
    write = fds[1];
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Our environment without the locale variables, so that each test states the
// locale it means, plus the run's own settings, which replace ours of the
// same name (HOME).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  const auto setByRun = [&extra](std::string_view variable) {
    // The '=' stays in the name, so a run that sets HOME= replaces HOME=/root but not HOMEPAGE=x.
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    for (const std::string& setting : extra) {
      if (setting.starts_with(name)) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("LC_") || variable.starts_with("LANG=") ||
        variable.starts_with("LANGUAGE=") || setByRun(variable)) {
      continue;
    }
    result.emplace_back(variable);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers lead into the strings' own buffers, so the strings must outlive the result and stay
// unchanged. The closing null is how posix_spawn finds the end.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Feeds `input` and drains both outputs at once, so a child that prints a lot
// before reading everything cannot deadlock with us.
void Exchange(int& toChild, int& fromOut, int& fromErr, std::string_view input,
              ProcessResult& result) {
  std::size_t written = 0;
  if (input.empty()) CloseFd(toChild);
  while (toChild >= 0 || fromOut >= 0 || fromErr >= 0) {
    // poll skips a descriptor of -1 and gives it no events, so closed streams can keep their
    // slots.
    pollfd fds[3] = {{toChild, POLLOUT, 0}, {fromOut, POLLIN, 0}, {fromErr, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      Fail("poll");
    }
    if (toChild >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(toChild, input.data() + written, input.size() - written);
      // A child that stops reading early (at a NUL, at the capacity) closes its end.
      if (n < 0 && errno != EAGAIN && errno != EINTR) CloseFd(toChild);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == input.size()) CloseFd(toChild);
    }
    int* sources[2] = {&fromOut, &fromErr};
    std::string* sinks[2] = {&result.standardOutput, &result.standardError};
    for (int i = 0; i < 2; ++i) {
      // Any event counts, since a closed pipe may report only POLLHUP; the read then returns 0 and
      // ends the stream.
      if (*sources[i] < 0 || fds[i + 1].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(*sources[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(*sources[i]);
      }
    }
  }
}

}  // namespace

ProcessResult RunProcess(const ProcessRun& run) {
  // Without this, writing to a child that has closed its input would kill the test process instead
  // of failing with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  if (run.standardOutputFile) {
    // Actions run in order, so a relative path here is resolved before the change of folder below.
    // Without O_CREAT the file must already exist.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.standardOutputFile->c_str(),
                                     O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  if (run.workingFolder) {
    posix_spawn_file_actions_addchdir_np(&actions, run.workingFolder->c_str());
  }

  std::vector<std::string> args = run.args;
  std::vector<std::string> environment = ChildEnvironment(run.environment);
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(environment);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(in.read);
  // If we kept a write end open, the reads in Exchange would never see end of file.
  CloseFd(out.write);
  CloseFd(err.write);
  if (spawned != 0) {
    // posix_spawn returns its error instead of setting errno, which Fail reads.
    errno = spawned;
    Fail("posix_spawn " + run.args[0]);
  }

  ProcessResult result;
  Exchange(in.write, out.read, err.read, run.standardInput, result);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

}  // namespace qem::testing

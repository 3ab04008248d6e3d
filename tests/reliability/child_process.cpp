#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace qem::testing {
namespace {

// Returns the child's peak memory together with its status.
ChildResult Reap(pid_t pid) {
  ChildResult result;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakRssKiB = usage.ru_maxrss;
  return result;
}

// The address space and the resident memory of this process, in bytes.
struct MemoryUse {
  std::size_t size = 0;
  std::size_t resident = 0;
};

MemoryUse CurrentMemoryUse() {
  std::ifstream statm("/proc/self/statm");
  MemoryUse use;
  statm >> use.size >> use.resident;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  use.size *= page;
  use.resident *= page;
  return use;
}

// In the child, before the work starts. Failing here ends the child with 120
// so that a test never runs its work with more rights than it asked for.
void ApplyLimits(const ChildLimits& limits) {
  if (limits.unprivileged && geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
        setuid(nobody->pw_uid) != 0) {
      _exit(120);
    }
  }
  if (limits.extraAddressSpace != 0) {
    const rlim_t cap = CurrentMemoryUse().size + limits.extraAddressSpace;
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(120);
  }
}

std::string ReadFileOrEmpty(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string MakeTempFile(int& fd) {
  const char* dir = getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/qem-child-XXXXXX";
  fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  return pattern;
}

// Copies of programs (and of the files their environment names) that an
// unprivileged user can reach: the build may sit in a folder only its owner
// may enter, such as the root user's home. One folder per test process,
// removed when it ends.
class ReachableCopies {
 public:
  ~ReachableCopies() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // The copy of `file`, made on first use, with the same mode bits for
  // running and reading.
  std::string of(const std::string& file) {
    namespace fs = std::filesystem;
    const std::lock_guard lock(mutex_);
    // TMPDIR may have named a test's own folder, gone since with the copies.
    if (!folder_.empty() && !fs::is_directory(folder_)) {
      folder_.clear();
      copies_.clear();
    }
    if (folder_.empty()) {
      const char* dir = getenv("TMPDIR");
      std::string pattern =
          std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/qem-reachable-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      chmod(pattern.c_str(), 0755);
      folder_ = pattern;
    }
    std::string& copy = copies_[file];
    if (copy.empty()) {
      const std::string name =
          folder_ + "/" + std::to_string(copies_.size()) + "-" + fs::path(file).filename().string();
      fs::copy_file(file, name, fs::copy_options::overwrite_existing);
      chmod(name.c_str(), 0755);
      copy = name;
    }
    return copy;
  }

 private:
  std::mutex mutex_;
  std::string folder_;
  std::map<std::string, std::string> copies_;
};

ReachableCopies& Reachable() {
  static ReachableCopies copies;
  return copies;
}

// The environment for an unprivileged program: LSAN_OPTIONS names its
// suppressions file by a path that user may not be able to reach.
std::vector<std::string> UnprivilegedEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable = *entry;
    constexpr std::string_view kName = "LSAN_OPTIONS=";
    constexpr std::string_view kKey = "suppressions=";
    const std::size_t key = variable.find(kKey);
    if (variable.starts_with(kName) && key != std::string::npos &&
        (key == kName.size() || variable[key - 1] == ':')) {
      const std::size_t start = key + kKey.size();
      const std::size_t end = std::min(variable.find(':', start), variable.size());
      const std::string file = variable.substr(start, end - start);
      if (access(file.c_str(), R_OK) == 0)
        variable.replace(start, end - start, Reachable().of(file));
    }
    environment.push_back(std::move(variable));
  }
  return environment;
}

}  // namespace

std::string ChildResult::describe() const {
  std::ostringstream text;
  text << "exit " << exitCode << ", signal " << signal << ", peak " << peakRssKiB << " KiB ("
       << addedRssKiB() << " KiB added), stderr: " << errors.substr(0, 2000);
  return text.str();
}

bool CanRunUnprivileged() { return geteuid() != 0 || getpwnam("nobody") != nullptr; }

std::string Outcome(const std::function<std::string()>& work) {
  try {
    return "ok:" + work();
  } catch (const Error& error) {
    return std::string("error:") + error.what();
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::exception& error) {
    return std::string("exception:") + error.what();
  }
}

ChildResult RunInChild(const std::function<std::string()>& work, const ChildLimits& limits) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const long startRssKiB = static_cast<long>(CurrentMemoryUse().resident / 1024);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(channel[0]);
    ApplyLimits(limits);
    const std::string report = Outcome(work);
    std::size_t done = 0;
    while (done < report.size()) {
      const ssize_t n = write(channel[1], report.data() + done, report.size() - done);
      if (n <= 0) _exit(121);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(channel[0], buffer, sizeof buffer);
    if (n > 0) {
      report.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(channel[0]);
  ChildResult result = Reap(pid);
  result.report = std::move(report);
  result.startRssKiB = startRssKiB;
  return result;
}

Program::Program(const std::vector<std::string>& argv, const ChildLimits& limits,
                 const std::string& stdinFile, const std::string& stdoutFile) {
  int outFd = -1;
  int errFd = -1;
  if (stdoutFile.empty()) {
    stdoutFile_ = MakeTempFile(outFd);
  } else {
    outFd = open(stdoutFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (outFd < 0) throw std::runtime_error("cannot open " + stdoutFile);
  }
  stderrFile_ = MakeTempFile(errFd);
  // The unprivileged child still writes its output through these descriptors.
  // It runs a copy of the program that it can reach, whatever the folder of
  // the build.
  const bool dropsRoot = limits.unprivileged && geteuid() == 0;
  std::vector<std::string> arguments = argv;
  if (dropsRoot && !arguments.empty()) arguments[0] = Reachable().of(arguments[0]);
  std::vector<char*> args;
  for (const std::string& arg : arguments) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environment =
      dropsRoot ? UnprivilegedEnvironment() : std::vector<std::string>{};
  std::vector<char*> envp;
  for (const std::string& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int inFd = open(stdinFile.c_str(), O_RDONLY);
    if (inFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(122);
    ApplyLimits(limits);
    if (limits.programAddressSpace != 0) {
      const rlimit limit{limits.programAddressSpace, limits.programAddressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(120);
    }
    if (dropsRoot) {
      execve(args[0], args.data(), envp.data());
    } else {
      execv(args[0], args.data());
    }
    _exit(127);
  }
  close(outFd);
  close(errFd);
}

Program::~Program() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Reap(pid_);
  }
  if (!stdoutFile_.empty()) unlink(stdoutFile_.c_str());
  unlink(stderrFile_.c_str());
}

void Program::kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

ChildResult Program::wait() {
  ChildResult result = Reap(pid_);
  pid_ = -1;
  if (!stdoutFile_.empty()) result.report = ReadFileOrEmpty(stdoutFile_);
  result.errors = ReadFileOrEmpty(stderrFile_);
  return result;
}

ChildResult RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
                       const std::string& stdinFile, const std::string& stdoutFile) {
  Program program(argv, limits, stdinFile, stdoutFile);
  return program.wait();
}

}  // namespace qem::testing

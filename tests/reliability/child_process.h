#pragma once
// Runs a piece of work or a program in a child process, so that a test can
// drop root, cap the address space, kill the child at any moment and measure
// its peak memory without touching the test process itself.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qem::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// An address space cap for work whose memory is meant to stay bounded: far
// above its bound, so that only a runaway meets it, and wider under
// AddressSanitizer, whose quarantine and redzones take room of their own.
inline constexpr std::size_t kRunawayCap = std::size_t{kUnderAddressSanitizer ? 8 : 2} << 30;

struct ChildLimits {
  // Run without the rights of root: as "nobody" when the test runs as root,
  // unchanged otherwise.
  bool unprivileged = false;
  // Address space the child may add to what it has at the start (0: no cap).
  // Counting from the current size keeps the cap usable under AddressSanitizer,
  // which reserves its shadow memory up front.
  std::size_t extraAddressSpace = 0;
  // Address space a program started by Program may have in all (0: no cap).
  std::size_t programAddressSpace = 0;
};

struct ChildResult {
  int exitCode = -1;   // -1 when a signal ended the child
  int signal = 0;      // the signal that ended it, 0 otherwise
  std::string report;  // what the work returned, or the program's standard output
  std::string errors;  // the program's standard error
  long peakRssKiB = 0;
  long startRssKiB = 0;  // what the child had from the start (the forked test's pages)
  long addedRssKiB() const { return peakRssKiB - startRssKiB; }
  std::string describe() const;  // for failure messages
};

// True when "unprivileged" really takes the rights of root away (or the
// test never had them).
bool CanRunUnprivileged();

// The outcome of a piece of work as text: "ok:" and its result, or
// "error:" and the message of the qem::Error it raised, or "bad_alloc", or
// "exception:" and what().
std::string Outcome(const std::function<std::string()>& work);

// Runs Outcome(work) in a forked child and returns it as the report.
ChildResult RunInChild(const std::function<std::string()>& work, const ChildLimits& limits = {});

// A program started in the background, its output sent to files.
class Program {
 public:
  // `stdoutFile`, when given, receives the standard output instead of a
  // temporary file (a device such as /dev/full, say).
  Program(const std::vector<std::string>& argv, const ChildLimits& limits = {},
          const std::string& stdinFile = "/dev/null", const std::string& stdoutFile = "");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  void kill(int signal);
  // Waits for the end and collects output, status and peak memory.
  ChildResult wait();

 private:
  pid_t pid_ = -1;
  std::string stdoutFile_;
  std::string stderrFile_;
};

// Starts the program and waits for its end.
ChildResult RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits = {},
                       const std::string& stdinFile = "/dev/null",
                       const std::string& stdoutFile = "");

}  // namespace qem::testing

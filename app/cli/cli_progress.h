#pragma once
// The progress bar of a long conversion: bytes done, speed and time left, on
// standard error when that is a terminal, and only once a conversion has run
// for about a second (a short one shows nothing).

#include <chrono>
#include <cstddef>
#include <string>

namespace qem::cli {

// One line of the bar, e.g. "[#####-----]  50%  5.0/10.0 MB  12.5 MB/s  0:01 left".
std::string FormatProgress(std::size_t done, std::size_t total, double seconds);

bool StandardErrorIsTerminal();

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws nothing unless `enabled`.
  explicit ProgressBar(bool enabled, Clock::duration delay = std::chrono::seconds(1));
  ~ProgressBar();  // clears the bar it drew
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::size_t done, std::size_t total);

 private:
  bool enabled_;
  Clock::duration delay_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

}  // namespace qem::cli

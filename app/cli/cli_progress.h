#pragma once
// The progress bar of a long conversion: bytes done, speed and time left, on
// standard error when that is a terminal, and only once a conversion has run
// for about a second (a short one shows nothing).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace qem::cli {

// One line of the bar, e.g. "[#####-----]  50%  5.0/10.0 MB  12.5 MB/s  0:01 left".
std::string FormatProgress(std::size_t done, std::size_t total, double seconds);

// The line for a stream of unknown size, e.g. "12.0 MB  6.0 MB/s".
std::string FormatStreamProgress(std::size_t done, double seconds);

bool StandardErrorIsTerminal();

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws nothing unless `enabled`.
  explicit ProgressBar(bool enabled, Clock::duration delay = std::chrono::seconds(1));
  ~ProgressBar();  // clears the bar it drew
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // `total` 0: the size is not known.
  void update(std::size_t done, std::size_t total);
  // Takes the bar off the line, so that a message can be written; the next
  // update draws it again.
  void clear();

 private:
  bool enabled_;
  Clock::duration delay_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

// Redraws a ProgressBar on a thread of its own, so the bar appears after
// the delay and moves however long each piece of work takes.
class ProgressTicker {
 public:
  ProgressTicker(bool enabled, std::size_t total,
                 ProgressBar::Clock::duration delay = std::chrono::seconds(1));
  ~ProgressTicker();  // stops the thread and clears the bar
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

  void add(std::size_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }
  // ProgressBar::clear() between two redraws.
  void clear();

 private:
  void run();

  ProgressBar bar_;
  std::size_t total_;
  std::atomic<std::size_t> done_{0};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qem::cli

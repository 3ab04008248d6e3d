/*
 * Renders conversion progress as one line of text and keeps redrawing it in place on standard
 * error. Other code adds byte counts to an atomic counter; the ticker's thread wakes every 100 ms
 * and passes the count to the bar, which decides whether to draw. The ticker's mutex guards the
 * bar and the stop flag, so clearing and redrawing never interleave.
 */
#include "app/cli/cli_progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qem::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string MinutesAndSeconds(double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 gives "1:00"; minutes are not carried
  // into hours.
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string FormatProgress(std::size_t done, std::size_t total, double seconds) {
  // An empty total counts as complete, and `done` is capped so the bar cannot outgrow its width.
  const double fraction =
      total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
  // Truncates, so the last cell fills only at 100%: 0.99 * 24 gives 23.
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string line = "[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  line += "] ";
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  line += percent;
  line += "  " + Megabytes(done) + "/" + Megabytes(total) + " MB";
  if (seconds > 0 && done > 0) {
    const double speed = static_cast<double>(done) / seconds;
    line += "  " + Megabytes(static_cast<std::size_t>(speed)) + " MB/s";
    // The cap keeps the unsigned subtraction from wrapping when `done` exceeds `total`.
    line += "  " + MinutesAndSeconds(static_cast<double>(total - std::min(done, total)) / speed) +
            " left";
  }
  return line;
}

std::string FormatStreamProgress(std::size_t done, double seconds) {
  std::string line = Megabytes(done) + " MB";
  if (seconds > 0 && done > 0) {
    line +=
        "  " + Megabytes(static_cast<std::size_t>(static_cast<double>(done) / seconds)) + " MB/s";
  }
  return line;
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(2) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressBar::ProgressBar(bool enabled, Clock::duration delay)
    : enabled_(enabled), delay_(delay), start_(Clock::now()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void ProgressBar::update(std::size_t done, std::size_t total) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < delay_ || (drawn_ && now - lastDrawn_ < kRedrawEvery)) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string text = "\r";
  text += total == 0 ? FormatStreamProgress(done, seconds) : FormatProgress(done, total, seconds);
  // Erases what a longer previous line left behind.
  text += "\033[K";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
  lastDrawn_ = now;
}

ProgressTicker::ProgressTicker(bool enabled, std::size_t total, ProgressBar::Clock::duration delay)
    : bar_(enabled, delay), total_(total) {
  if (enabled) thread_ = std::thread([this] { run(); });
}

ProgressTicker::~ProgressTicker() {
  if (!thread_.joinable()) return;
  {
    // Set under the lock, so the thread cannot miss the wakeup between testing the flag and
    // sleeping.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void ProgressTicker::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  bar_.clear();
}

void ProgressTicker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases the mutex, letting clear() in; a timeout returns false and redraws, a stop
  // ends the loop.
  while (!stop_.wait_for(lock, kRedrawEvery, [this] { return stopping_; })) {
    bar_.update(done_.load(std::memory_order_relaxed), total_);
  }
}

}  // namespace qem::cli

#include "app/qt/quit_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace qem::qt {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int signalPipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for the code it interrupted.
extern "C" void OnQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

QuitRequests::QuitRequests() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      char bytes[64];
      while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      closeWindows();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
  }
}

QuitRequests::~QuitRequests() {
  // Back to the default actions before the pipe goes.
  for (const int signal : kSignals) ::signal(signal, SIG_DFL);
  for (int& fd : signalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void QuitRequests::closeWindows() {
  received_ = true;
  if (beforeClosing_) beforeClosing_();
  // A dialog or error box up first, as its close box would (Cancel, OK);
  // then the main window, which ends the event loop.
  for (int i = 0; i < 8; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->close()) break;
  }
  if (mainWindow_ != nullptr) mainWindow_->close();
}

}  // namespace qem::qt

#pragma once
// Requests to end the program that do not come through its window: SIGTERM,
// SIGHUP and SIGINT (a kill, the terminal closing, Ctrl+C, a logout). Each
// is turned into closing the main window in the event loop, so the program
// ends as the user's close ends it, exit save included, but with what is
// due at exit said on standard error: no one may be there to close a box.
// The signal handler itself only writes a byte to a pipe.
//
// The session manager needs nothing here: its request to save comes at
// checkpoints too, so it must not end the program, and its end of the
// session reaches Qt as a quit, which closes the windows and returns from
// the event loop to the exit save like any close (the main window tells
// that quit from a close, MainWindow::quitRequested).

#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

namespace qem::qt {

class QuitRequests : public QObject {
 public:
  // Installs the signal handlers; one instance per program, made before
  // the main window so that a request during its start is not lost.
  QuitRequests();
  ~QuitRequests() override;

  // The window to close on a request, and what to do first: no one may be
  // there to close a box any more, so messages must go elsewhere.
  void watch(QWidget& mainWindow, std::function<void()> beforeClosing) {
    mainWindow_ = &mainWindow;
    beforeClosing_ = std::move(beforeClosing);
  }

  // True once a request came: a window closed before the event loop runs
  // cannot end that loop, so the program must not start it.
  bool received() const { return received_; }

 private:
  void closeWindows();

  QWidget* mainWindow_ = nullptr;
  std::function<void()> beforeClosing_;
  QSocketNotifier* notifier_ = nullptr;
  bool received_ = false;
};

}  // namespace qem::qt

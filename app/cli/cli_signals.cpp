#include "app/cli/cli_signals.h"

#include <cstdlib>

#include "platform/pending_files.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace qem::cli {

#ifndef _WIN32
namespace {

pthread_t mainThread;

extern "C" void RemoveAndResignal(int signalNumber) {
  if (InPlaceWriteUnderWay()) {
    // The main thread abandons the save; a thread that merely received the
    // signal passes it on, so that a read the main thread waits in ends.
    NoteQuitSignal(signalNumber);
    if (!pthread_equal(pthread_self(), mainThread)) pthread_kill(mainThread, signalNumber);
    return;
  }
  RemovePendingFiles();
  // The default action back, so that the status the parent sees says which
  // signal ended the command.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  mainThread = pthread_self();
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveAndResignal;
    // No SA_RESTART: a read the main thread waits in ends with EINTR.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

int NotedSignal() { return QuitSignal(); }

std::string StoppedBySignalMessage(int signalNumber, const std::string& output) {
  return std::string("stopped by ") + SignalName(signalNumber) + "; " + output +
         " is left as it was";
}

void EndByNotedSignal() {
  const int signalNumber = QuitSignal();
  RemovePendingFiles();
  ::signal(signalNumber, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signalNumber);
  std::_Exit(128 + signalNumber);
}
#else
// A console's Ctrl+C ends the program from another thread while the
// temporary file is still open, and Windows removes no open file; a result
// is written only at its commit there, so nothing is ever half-written.
void RemoveTemporaryFilesOnSignals() {}
int NotedSignal() { return 0; }
std::string StoppedBySignalMessage(int, const std::string& output) {
  return "stopped; " + output + " is left as it was";
}
void EndByNotedSignal() { std::_Exit(1); }
#endif

}  // namespace qem::cli

#include "app/cli/cli_signals.h"

#include "platform/pending_files.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace qem::cli {

#ifndef _WIN32
namespace {

extern "C" void RemoveAndResignal(int signalNumber) {
  RemovePendingFiles();
  // SA_RESETHAND has put the default action back: the status the parent sees
  // says which signal ended the command.
  ::raise(signalNumber);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveAndResignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
}
#else
// A console's Ctrl+C ends the program from another thread while the
// temporary file is still open, and Windows removes no open file: nothing to
// do here.
void RemoveTemporaryFilesOnSignals() {}
#endif

}  // namespace qem::cli

#pragma once
// What the batch command does when it is interrupted or terminated.

#include <string>

namespace qem::cli {

// On SIGINT, SIGTERM and SIGHUP: removes the temporary file of a result being
// written (the target stays as it was), then ends as the signal would have.
// While a result is written in place the command cannot end at once: the
// signal is noted, the reading stops, the save is abandoned on the main
// thread (the old content goes back) and the command then ends by the
// signal (EndByNotedSignal). A signal the command was started with ignored
// stays ignored.
void RemoveTemporaryFilesOnSignals();

// The signal noted while a result was written in place, or 0.
int NotedSignal();

// What the command says when such a signal stopped it: "stopped by SIGTERM;
// out.txt is left as it was".
std::string StoppedBySignalMessage(int signalNumber, const std::string& output);

// Ends the process by the noted signal, as it would have ended at once.
[[noreturn]] void EndByNotedSignal();

}  // namespace qem::cli

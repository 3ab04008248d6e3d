#pragma once
// Temporary files being written right now, so that a program ended by a
// signal can remove them instead of leaving them beside their targets.
// Writers register each temporary file for as long as it exists under its
// temporary name; a signal handler calls RemovePendingFiles.

#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

namespace qem {

// Registers `path` for the lifetime of the object. Paths longer than the
// registry holds, or beyond its few slots, are simply not registered.
class PendingFile {
 public:
  explicit PendingFile(std::string_view path) noexcept;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

 private:
  int slot_;  // -1: not registered
};

// While it lives, the signals that end a program (SIGINT, SIGTERM, SIGHUP)
// wait in this thread: a file created and registered under it is never left
// behind by a signal that came in between. Nothing on Windows.
class SignalsHeld {
 public:
  SignalsHeld() noexcept;
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;  // the thread's signal mask before
#endif
};

// Removes every registered file. Async-signal-safe: it only reads the
// registry and unlinks. Nothing on Windows, which removes no open file.
void RemovePendingFiles() noexcept;

// While one lives, a file is being written in place: a signal that ends the
// program must not end it then, as the file would be left half-written.
// The handler notes the signal instead (NoteQuitSignal), the save is
// abandoned on the main thread, which puts the old content back, and the
// program ends by the signal afterwards.
class InPlaceWriteScope {
 public:
  InPlaceWriteScope() noexcept;
  ~InPlaceWriteScope();
  InPlaceWriteScope(const InPlaceWriteScope&) = delete;
  InPlaceWriteScope& operator=(const InPlaceWriteScope&) = delete;
};

// Whether a write in place is under way. Async-signal-safe.
bool InPlaceWriteUnderWay() noexcept;

// The signal that asked the program to end while it could not end at once,
// or 0. Both async-signal-safe.
void NoteQuitSignal(int signalNumber) noexcept;
int QuitSignal() noexcept;

}  // namespace qem

#pragma once
// Failures are exceptions carrying the program's own message texts and a
// kind; they are caught only where a command handler ends and shown there.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qem {

// What failed, so that a handler chooses what to do and say without reading
// the message. Each kind has one message text (below).
enum class ErrorKind {
  Open,                        // "Cannot open file %s"
  Create,                      // "Cannot create file %s"
  Read,                        // "Stream read error"
  Write,                       // "Stream write error"
  Restore,                     // "Cannot restore file %s, its old content is in %s"
  Capacity,                    // "Text exceeds memo capacity"
  LineTooLong,                 // the batch command's line over what a pane holds
  UnknownCodePage,             // a code page that is unknown or not to be had here
  DictionaryNotRead,           // the exit save kept a "dic.txt" it cannot read
  DictionaryNotPlainText,      // a "dic.txt" its lines do not hold: said at load, kept at exit
  DictionaryChangedElsewhere,  // the exit save put the run's change over another one
  DictionaryBusy,              // the exit save found another instance keeping its lock
  EntryHoldsLineBreak,         // a dictionary entry typed with a line break
  ResultIncomplete,            // Save of a result a failed conversion cut off
  OutOfMemory,                 // std::bad_alloc, "Out of memory"
  Other,                       // any other exception
};

// what() is the message a window shows; reason() is the system's own words
// for the failure behind it ("Permission denied"), or "" when there are none.
// Windows show only the message; the batch command adds the reason.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::string_view message, std::string reason = {})
      : std::runtime_error(std::string(message)), kind_(kind), reason_(std::move(reason)) {}
  ErrorKind kind() const noexcept { return kind_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  ErrorKind kind_;
  std::string reason_;
};

// The kind of any failure: an Error's own, kOutOfMemory for std::bad_alloc,
// kOther for the rest.
ErrorKind KindOf(const std::exception& failure) noexcept;

// The system's words for its last failure (errno on POSIX, GetLastError on
// Windows), read at once before another call changes them.
std::string SystemReason();

// Throw the message with SystemReason(), which they read first, so that
// building the message cannot change it.
[[noreturn]] void ThrowCannotOpenFile(std::string_view fileName);
[[noreturn]] void ThrowCannotCreateFile(std::string_view fileName);
[[noreturn]] void ThrowStreamReadError();
[[noreturn]] void ThrowStreamWriteError();
// "Text exceeds memo capacity", which has no system reason.
[[noreturn]] void ThrowTextExceedsCapacity();

// The message texts, exactly as the user sees them (before the full stop
// that the error box adds).
std::string CannotOpenFileMessage(std::string_view fileName);    // "Cannot open file %s"
std::string CannotCreateFileMessage(std::string_view fileName);  // "Cannot create file %s"
// A file written in place whose old content could not be put back after a
// failed write: "Cannot restore file %s, its old content is in %s".
std::string CannotRestoreFileMessage(std::string_view fileName, std::string_view backupName);
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kTextExceedsMemoCapacity = "Text exceeds memo capacity";
// Save of a result pane that a failed conversion left holding only the
// lines before the failure: "The result is incomplete: %s", %s the
// failure's message.
std::string ResultIncompleteMessage(std::string_view failure);
// Shown when the memory for an operation cannot be had (std::bad_alloc).
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// The text an error box shows for a message: a "." is appended when the
// message is not empty and its last byte is above '.' (46).
std::string ErrorBoxText(std::string_view message);

}  // namespace qem

#pragma once
// Failures are exceptions carrying the program's own message texts; they are
// caught only where a command handler ends and shown there.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qem {

// what() is the message a window shows; reason() is the system's own words
// for the failure behind it ("Permission denied"), or "" when there are none.
// Windows show only the message; the batch command adds the reason.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  explicit Error(const char* message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

// The system's words for its last failure (errno on POSIX, GetLastError on
// Windows), read at once before another call changes them.
std::string SystemReason();

// Throw the message with SystemReason(), which they read first, so that
// building the message cannot change it.
[[noreturn]] void ThrowCannotOpenFile(std::string_view fileName);
[[noreturn]] void ThrowCannotCreateFile(std::string_view fileName);
[[noreturn]] void ThrowSystemFailure(std::string_view message);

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
// Shown when the memory for an operation cannot be had (std::bad_alloc).
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// The text an error box shows for a message: a "." is appended when the
// message is not empty and its last byte is above '.' (46).
std::string ErrorBoxText(std::string_view message);

}  // namespace qem

#pragma once
// Failures are exceptions carrying the program's own message texts; they are
// caught only where a command handler ends and shown there.

#include <stdexcept>
#include <string>
#include <string_view>

namespace qem {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message texts, exactly as the user sees them (before the full stop
// that the error box adds).
std::string CannotOpenFileMessage(std::string_view fileName);    // "Cannot open file %s"
std::string CannotCreateFileMessage(std::string_view fileName);  // "Cannot create file %s"
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kTextExceedsMemoCapacity = "Text exceeds memo capacity";
// Shown when the memory for an operation cannot be had (std::bad_alloc).
inline constexpr std::string_view kOutOfMemory = "Out of memory";

// The text an error box shows for a message: a "." is appended when the
// message is not empty and its last byte is above '.' (46).
std::string ErrorBoxText(std::string_view message);

}  // namespace qem

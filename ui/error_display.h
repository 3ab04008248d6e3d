#pragma once
// Where a failed handler's message goes, and the frame that runs a handler
// so that no exception leaves it.

#include <functional>
#include <string_view>

#include "platform/errors.h"

namespace qem {

class ErrorDisplay {
 public:
  virtual ~ErrorDisplay() = default;
  // Shows `text` (bytes in the user's code page, full stop already added) in
  // an error box titled with the application's title, and waits until the
  // user closes it. Must not throw.
  virtual void showError(std::string_view text) noexcept = 0;
};

// The text an error box shows for the message of an out-of-memory failure.
inline constexpr std::string_view kOutOfMemoryMessage = kOutOfMemory;

// Runs `handler`. A qem::Error, std::bad_alloc or other std::exception that
// leaves it is shown as ErrorBoxText(message) and then dropped; anything
// else is shown as an unknown failure. Returns true when the handler
// completed.
bool RunHandler(ErrorDisplay& display, const std::function<void()>& handler) noexcept;

}  // namespace qem

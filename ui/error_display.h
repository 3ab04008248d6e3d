#pragma once
// Where a failed handler's message goes, and the frame that runs a handler
// so that no exception leaves it.

#include <cstddef>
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
  // The same for a text that names a file: text[nameStart, nameStart +
  // nameLength) is the file name as the file system gave or took it. A window
  // that shows names differently from text in the code page overrides this.
  virtual void showErrorNamingFile(std::string_view text, std::size_t nameStart,
                                   std::size_t nameLength) noexcept {
    (void)nameStart;
    (void)nameLength;
    showError(text);
  }
};

// Where the message of an open or create failure holds its file name: the
// name runs from the returned offset to the end of the message. npos for any
// other kind, or an empty name.
std::size_t FileNameOffsetIn(const Error& error);

// Shows `message` as the frame shows a failure's message (ErrorBoxText), for
// what must be said while the handler goes on. A file name in it, from
// `nameStart` for `nameLength` bytes (to the end at most), is shown as the
// window shows file names.
void ShowMessageIn(ErrorDisplay& display, std::string_view message,
                   std::size_t nameStart = std::string_view::npos,
                   std::size_t nameLength = std::string_view::npos) noexcept;

// Runs `handler`. A qem::Error, std::bad_alloc or other std::exception that
// leaves it is shown as ErrorBoxText(message) and then dropped; anything
// else is shown as an unknown failure. Returns true when the handler
// completed.
bool RunHandler(ErrorDisplay& display, const std::function<void()>& handler) noexcept;

}  // namespace qem

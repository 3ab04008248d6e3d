/*
 * Turns a failure into an error box and stops it there. RunHandler catches what a handler throws
 * and passes the message to ShowMessageIn, which builds the box text and picks the display call.
 */
#include "ui/error_display.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "platform/errors.h"

namespace qem {
void ShowMessageIn(ErrorDisplay& display, std::string_view message, std::size_t nameStart,
                   std::size_t nameLength) noexcept {
  try {
    const std::string text = ErrorBoxText(message);
    // The default npos is never below the size, so a message without a file name skips this
    // branch.
    if (nameStart < message.size()) {
      display.showErrorNamingFile(text, nameStart,
                                  std::min(nameLength, message.size() - nameStart));
      return;
    }
    display.showError(text);
  } catch (...) {
    // Not even the box text could be built; nothing more can be shown.
  }
}

std::size_t FileNameOffsetIn(const Error& error) {
  std::size_t offset = std::string_view::npos;
  // The message for an empty name is just the fixed words before it, so its length is where a real
  // name starts.
  if (error.kind() == ErrorKind::Open) offset = CannotOpenFileMessage("").size();
  if (error.kind() == ErrorKind::Create) offset = CannotCreateFileMessage("").size();
  const std::string_view message = error.what();
  return offset < message.size() ? offset : std::string_view::npos;
}

bool RunHandler(ErrorDisplay& display, const std::function<void()>& handler) noexcept {
  try {
    handler();
    return true;
  } catch (const Error& error) {
    ShowMessageIn(display, error.what(), FileNameOffsetIn(error));
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is also a std::exception, so it has to be caught before that.
    ShowMessageIn(display, kOutOfMemory);
  } catch (const std::exception& error) {
    ShowMessageIn(display, error.what());
  } catch (...) {
    ShowMessageIn(display, "Unknown error");
  }
  return false;
}

}  // namespace qem

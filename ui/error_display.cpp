#include "ui/error_display.h"

#include <exception>
#include <new>
#include <string>

#include "platform/errors.h"

namespace qem {
namespace {

void Show(ErrorDisplay& display, std::string_view message,
          std::size_t name = std::string_view::npos) noexcept {
  try {
    const std::string text = ErrorBoxText(message);
    if (name != std::string_view::npos) {
      display.showErrorNamingFile(text, name, message.size() - name);
      return;
    }
    display.showError(text);
  } catch (...) {
    // Not even the box text could be built; the handler is abandoned all the same.
  }
}

}  // namespace

std::size_t FileNameOffsetIn(const Error& error) {
  std::size_t offset = std::string_view::npos;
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
    Show(display, error.what(), FileNameOffsetIn(error));
  } catch (const std::bad_alloc&) {
    Show(display, kOutOfMemory);
  } catch (const std::exception& error) {
    Show(display, error.what());
  } catch (...) {
    Show(display, "Unknown error");
  }
  return false;
}

}  // namespace qem

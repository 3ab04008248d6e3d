/*
 * Turns whatever a handler throws into one error box and a false result. RunHandler picks the
 * message by exception type; Show builds the box text and passes on where a file name lies in it.
 */
#include "ui/error_display.h"

#include <exception>
#include <new>
#include <string>

#include "platform/errors.h"

namespace qem {
namespace {

void Show(ErrorDisplay& display, std::string_view message) noexcept {
  try {
    const std::string text = ErrorBoxText(message);
    const std::size_t name = FileNameOffsetIn(message);
    if (name != std::string_view::npos) {
      // The offset is measured in message but applied to text, which relies on ErrorBoxText
      // leaving the start of the message unchanged.
      display.showErrorNamingFile(text, name, message.size() - name);
      return;
    }
    display.showError(text);
  } catch (...) {
    // Not even the box text could be built; the handler is abandoned all the same.
  }
}

}  // namespace

std::size_t FileNameOffsetIn(std::string_view message) {
  // Built with an empty name, each message shrinks to its fixed prefix. A message equal to the
  // prefix names no file and gives npos.
  for (const std::string& prefix : {CannotOpenFileMessage(""), CannotCreateFileMessage("")}) {
    if (message.size() > prefix.size() && message.substr(0, prefix.size()) == prefix) {
      return prefix.size();
    }
  }
  return std::string_view::npos;
}

bool RunHandler(ErrorDisplay& display, const std::function<void()>& handler) noexcept {
  try {
    handler();
    return true;
  } catch (const Error& error) {
    Show(display, error.what());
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

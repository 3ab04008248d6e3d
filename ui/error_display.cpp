#include "ui/error_display.h"

#include <exception>
#include <new>
#include <string>

#include "platform/errors.h"

namespace qem {
namespace {

void Show(ErrorDisplay& display, std::string_view message) noexcept {
  try {
    display.showError(ErrorBoxText(message));
  } catch (...) {
    // Not even the box text could be built; the handler is abandoned all the same.
  }
}

}  // namespace

bool RunHandler(ErrorDisplay& display, const std::function<void()>& handler) noexcept {
  try {
    handler();
    return true;
  } catch (const Error& error) {
    Show(display, error.what());
  } catch (const std::bad_alloc&) {
    Show(display, kOutOfMemoryMessage);
  } catch (const std::exception& error) {
    Show(display, error.what());
  } catch (...) {
    Show(display, "Unknown error");
  }
  return false;
}

}  // namespace qem

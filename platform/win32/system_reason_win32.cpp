// The system's words for a failure over the Windows API: FormatMessage's text
// for GetLastError, without its closing full stop and line break, so that it
// reads as strerror's text does.
#include <windows.h>

#include <string>

#include "platform/errors.h"

namespace qem {

std::string SystemReason() {
  const DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) return {};
  char buffer[512] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "System error " + std::to_string(code);
  SetLastError(code);
  return text;
}

}  // namespace qem

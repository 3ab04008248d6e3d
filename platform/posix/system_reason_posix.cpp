// The system's words for a failure on POSIX systems: strerror's text.

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errors.h"

namespace qem {

std::string SystemReason() {
  const int code = errno;
  if (code == 0) return {};
  char buffer[256] = {};
  // The GNU form returns the text (maybe a static one); the XSI form fills the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string();
#else
  if (::strerror_r(code, buffer, sizeof buffer) != 0) return {};
  return std::string(buffer);
#endif
}

}  // namespace qem

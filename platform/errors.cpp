/*
 * Forms the message texts and throws them as Error, together with the system's reason for the
 * failure.
 */
#include "platform/errors.h"

#include <utility>

namespace qem {

std::string CannotOpenFileMessage(std::string_view fileName) {
  return "Cannot open file " + std::string(fileName);
}

std::string CannotCreateFileMessage(std::string_view fileName) {
  return "Cannot create file " + std::string(fileName);
}

std::string CannotRestoreFileMessage(std::string_view fileName, std::string_view backupName) {
  return "Cannot restore file " + std::string(fileName) + ", its old content is in " +
         std::string(backupName);
}

void ThrowCannotOpenFile(std::string_view fileName) {
  std::string reason = SystemReason();
  throw Error(CannotOpenFileMessage(fileName), std::move(reason));
}

void ThrowCannotCreateFile(std::string_view fileName) {
  std::string reason = SystemReason();
  throw Error(CannotCreateFileMessage(fileName), std::move(reason));
}

void ThrowSystemFailure(std::string_view message) {
  std::string reason = SystemReason();
  throw Error(std::string(message), std::move(reason));
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // The cast makes bytes from 0x80 up count as above '.', so a message ending in a non-ASCII
  // letter gets its full stop too. One ending in 'e' (101) gets it; one ending in '!' (33) or '.'
  // (46) does not.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qem

/*
 * Turns failures into Error objects with a kind and a message text, and turns a caught exception
 * back into its kind. The message functions only join strings, so a text can also be had without
 * throwing.
 */
#include "platform/errors.h"

#include <new>
#include <utility>

namespace qem {

ErrorKind KindOf(const std::exception& failure) noexcept {
  // The cast also matches classes derived from Error; a plain std::runtime_error matches neither
  // test and ends as Other.
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->kind();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return ErrorKind::OutOfMemory;
  return ErrorKind::Other;
}

std::string CannotOpenFileMessage(std::string_view fileName) {
  return "Cannot open file " + std::string(fileName);
}

std::string CannotCreateFileMessage(std::string_view fileName) {
  return "Cannot create file " + std::string(fileName);
}

std::string ResultIncompleteMessage(std::string_view failure) {
  return "The result is incomplete: " + std::string(failure);
}

std::string CannotRestoreFileMessage(std::string_view fileName, std::string_view backupName) {
  return "Cannot restore file " + std::string(fileName) + ", its old content is in " +
         std::string(backupName);
}

void ThrowCannotOpenFile(std::string_view fileName) {
  // A local of its own fixes the order: two arguments of one call may be built in either order.
  std::string reason = SystemReason();
  throw Error(ErrorKind::Open, CannotOpenFileMessage(fileName), std::move(reason));
}

void ThrowCannotCreateFile(std::string_view fileName) {
  std::string reason = SystemReason();
  throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
}

void ThrowStreamReadError() {
  std::string reason = SystemReason();
  throw Error(ErrorKind::Read, kStreamReadError, std::move(reason));
}

void ThrowStreamWriteError() {
  std::string reason = SystemReason();
  throw Error(ErrorKind::Write, kStreamWriteError, std::move(reason));
}

void ThrowTextExceedsCapacity() { throw Error(ErrorKind::Capacity, kTextExceedsMemoCapacity); }

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Compared unsigned, so a last byte above 127 gets the full stop too. "a.txt" ends in 't' (116)
  // and becomes "a.txt.", while a final ')' (41) or '.' (46) adds nothing.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qem

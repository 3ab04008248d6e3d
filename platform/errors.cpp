#include "platform/errors.h"

namespace qem {

std::string CannotOpenFileMessage(std::string_view fileName) {
  return "Cannot open file " + std::string(fileName);
}

std::string CannotCreateFileMessage(std::string_view fileName) {
  return "Cannot create file " + std::string(fileName);
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace qem

#include "ui/quit_aware_display.h"

#include <cstdio>

namespace qem {

void QuitAwareErrorDisplay::showError(std::string_view text) noexcept {
  if (unattended_) return writeLine(text);
  box_.showError(text);
}

void QuitAwareErrorDisplay::showErrorNamingFile(std::string_view text, std::size_t nameStart,
                                                std::size_t nameLength) noexcept {
  if (unattended_) return writeLine(text);
  box_.showErrorNamingFile(text, nameStart, nameLength);
}

void QuitAwareErrorDisplay::writeLine(std::string_view text) const noexcept {
  // The bytes as they are: the text in the user's code page, a file name as
  // the file system gave it. Written in parts, so that nothing is allocated.
  for (const std::string_view part :
       {std::string_view(programName_), std::string_view(": "), text, std::string_view("\n")}) {
    std::fwrite(part.data(), 1, part.size(), stderr);
  }
  std::fflush(stderr);
}

}  // namespace qem

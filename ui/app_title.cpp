#include "ui/app_title.h"

namespace qem {

std::string ApplicationTitleFor(std::string_view programFileName, std::string_view separators) {
  const std::size_t cut = programFileName.find_last_of(separators);
  std::string_view name =
      cut == std::string_view::npos ? programFileName : programFileName.substr(cut + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  // Only ASCII letters are lowered: bytes of other characters stay, so a
  // multi-byte character is never split.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

}  // namespace qem

#include "ui/pane.h"

#include "core/textlines.h"
#include "platform/errors.h"

namespace qem {

void TextPane::setText(std::string_view bytes) {
  // The pane's text ends at the first NUL, as a NUL-terminated edit control's does.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (bytes.size() > kMemoCapacity) throw Error(std::string(kTextExceedsMemoCapacity));
  replaceText(bytes);
}

}  // namespace qem

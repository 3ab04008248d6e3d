#pragma once
// A multi-line text pane as the window logic sees it: one string of bytes in
// the user's code page with CR LF between lines. Each toolkit supplies the
// widget behind it.

#include <string>
#include <string_view>

namespace qem {

class TextPane {
 public:
  virtual ~TextPane() = default;

  // The whole text, line breaks included.
  virtual std::string text() const = 0;

  // The selected text exactly as selected (line breaks included); "" when
  // nothing is selected.
  virtual std::string selectedText() const = 0;

  // Replaces the whole text. The pane holds the text only up to its first
  // NUL byte. Throws Error("Text exceeds memo capacity") when that is longer
  // than kMemoCapacity; the pane then keeps its old text.
  void setText(std::string_view bytes);

  void clear() { setText({}); }

 protected:
  // Puts `bytes` (already checked: no NUL, within the capacity) into the
  // widget. May throw; the widget must then still hold its old text.
  virtual void replaceText(std::string_view bytes) = 0;
};

}  // namespace qem

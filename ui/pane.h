#pragma once
// A multi-line text pane as the window logic sees it: one string of bytes in
// the user's code page with CR LF between lines. Each toolkit supplies the
// widget behind it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qem {

// The most text a pane of the desktop program holds, a limit of the
// program's choosing within what the platform can hold while the program
// stays under four times its input: 1 GiB where pointers have 64 bits; in
// a 32-bit process, whose text also sits in the system's edit control as
// UTF-16 and shares at most 4 GiB of address space with the rest, 256 MiB.
inline constexpr std::size_t kPaneCapacity =
    sizeof(void*) >= 8 ? std::size_t{1} << 30 : std::size_t{256} << 20;

class TextPane {
 public:
  // `capacity` is kPaneCapacity but in tests, which give a smaller one.
  explicit TextPane(std::size_t capacity = kPaneCapacity) : capacity_(capacity) {}
  virtual ~TextPane() = default;

  // The most bytes the pane holds.
  std::size_t capacity() const { return capacity_; }

  // The whole text, line breaks included.
  virtual std::string text() const = 0;

  // The selected text exactly as selected (line breaks included); "" when
  // nothing is selected.
  virtual std::string selectedText() const = 0;

  // Replaces the whole text. The pane holds the text only up to its first
  // NUL byte. Throws Error("Text exceeds memo capacity") when that is longer
  // than capacity(); the pane then keeps its old text.
  void setText(std::string_view bytes);

  void clear() { setText({}); }

  // The whole text handed to `visit` in pieces, in order, that joined are
  // text(): a long text then never exists whole outside the widget. By
  // default one piece.
  virtual void forEachTextPiece(const std::function<void(std::string_view)>& visit) const {
    visit(text());
  }

  // Brings the end of the text into view with the caret there, so that a
  // text cut short is seen to end where it does. By default nothing.
  virtual void showEnd() {}

  // An estimate of the room a text like this pane's takes in the widget,
  // for setTextInPieces on a pane like it; 0 when there is none.
  virtual std::size_t roomHint() const { return 0; }

  // Replaces the whole text with the pieces that `fill` hands to its
  // argument, one after the other, held as setText holds them joined (up to
  // the first NUL). When `fill` throws, the pane holds what it handed over
  // and the exception goes on; when the pieces pass capacity() or the
  // widget cannot take more, this throws Error("Text exceeds memo capacity")
  // with the pieces before in the pane. `roomHint` comes from roomHint().
  using PieceSink = std::function<void(std::string_view)>;
  void setTextInPieces(std::size_t roomHint, const std::function<void(const PieceSink&)>& fill);

 protected:
  // Puts `bytes` (already checked: no NUL, within the capacity) into the
  // widget. May throw; the widget must then still hold its old text.
  virtual void replaceText(std::string_view bytes) = 0;

  // The steps of setTextInPieces; the pieces are checked as for setText.
  // By default they are gathered and the widget gets them at once at the
  // end; finishPieces runs after the last piece and after a failure alike.
  virtual void startPieces(std::size_t roomHint);
  virtual void appendPiece(std::string_view bytes);
  virtual void finishPieces();

 private:
  std::size_t capacity_;
  std::string gathered_;
};

}  // namespace qem

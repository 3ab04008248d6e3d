/*
 * Checks text against the NUL rule and the capacity before a widget gets it, whole or in pieces.
 * Unless a widget overrides the three piece steps, the pieces are gathered and go through
 * replaceText at the end.
 */
#include "ui/pane.h"

#include <utility>

#include "platform/errors.h"

namespace qem {

void TextPane::setText(std::string_view bytes) {
  // The pane's text ends at the first NUL, as a NUL-terminated edit control's does.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (bytes.size() > capacity_) ThrowTextExceedsCapacity();
  replaceText(bytes);
}

void TextPane::setTextInPieces(std::size_t roomHint,
                               const std::function<void(const PieceSink&)>& fill) {
  startPieces(roomHint);
  std::size_t total = 0;
  bool ended = false;  // by a NUL
  const PieceSink sink = [&](std::string_view piece) {
    if (ended) return;
    const std::size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) {
      piece = piece.substr(0, nul);
      ended = true;
    }
    // `total` never passes `capacity_`, so the subtraction cannot wrap. With a capacity of 10 and
    // 8 bytes held, a piece of 3 exceeds the 2 left, and none of it is added.
    if (piece.size() > capacity_ - total) ThrowTextExceedsCapacity();
    total += piece.size();
    appendPiece(piece);
  };
  try {
    fill(sink);
  } catch (...) {
    finishPieces();
    throw;
  }
  finishPieces();
}

void TextPane::startPieces(std::size_t) { gathered_.clear(); }

void TextPane::appendPiece(std::string_view bytes) { gathered_ += bytes; }

// The exchange leaves `gathered_` empty even when replaceText throws.
void TextPane::finishPieces() { replaceText(std::exchange(gathered_, std::string())); }

}  // namespace qem

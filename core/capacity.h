#pragma once
// The capacity rule every conversion shares, the reference and the fast
// engines alike: a result pane holds at most `capacity` bytes, and a
// conversion stops with Error("Text exceeds memo capacity") as soon as the
// next converted line and its break would pass it, keeping the lines before.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/textlines.h"
#include "platform/errors.h"

namespace qem {

// Whether a line of `lineSize` bytes and its break still fit after `resultSize` bytes.
inline bool LineFits(std::size_t resultSize, std::size_t lineSize, std::size_t capacity) {
  return resultSize <= capacity && lineSize + kLineBreak.size() <= capacity - resultSize;
}

// Appends `line` and CR LF to `result`, or throws when they would not fit.
inline void AppendLineWithinCapacity(std::string& result, std::string_view line,
                                     std::size_t capacity) {
  if (!LineFits(result.size(), line.size(), capacity)) ThrowTextExceedsCapacity();
  AppendPaneLine(result, line);
}

}  // namespace qem

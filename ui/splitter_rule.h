#pragma once
// The rule the splitter between the panes applies when it is released; the
// same in every toolkit's binding.

#include <algorithm>

namespace qem {

// Memo2 keeps at least this width; a Memo1 this wide or narrower closes.
inline constexpr int kMinPaneWidth = 30;

// Memo1's width on release: at most `maxWidth` (what leaves Memo2 its
// kMinPaneWidth), and 0 at kMinPaneWidth or less.
constexpr int SnappedMemo1Width(int requested, int maxWidth) {
  const int width = std::min(requested, maxWidth);
  return width <= kMinPaneWidth ? 0 : width;
}

}  // namespace qem

#pragma once
// The word a double-click selects in a text pane, the same in every build:
// the edit box the windows are designed on breaks words at blanks only, so a
// word is a run of characters that are not blanks (space, tab), punctuation
// and signs such as "^" included, together with the blanks that follow it.

#include <cstddef>
#include <string_view>

#include "platform/codepage.h"

namespace qem {

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last byte
  bool operator==(const ByteRange&) const = default;
};

// The bytes of `line` (one line, no break) that a double-click on the
// character holding byte `at` selects: that character's word and the blanks
// after it. Blanks at the start of the line are a word of their own; a
// click past the end of the line takes its last character. A character of
// the code page (a double-byte one, a UTF-8 sequence) is never split.
ByteRange DoubleClickedWord(std::string_view line, std::size_t at, const CodePage& codePage);

}  // namespace qem

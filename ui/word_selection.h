#pragma once
// The word a double-click selects in a text pane, the same in every build:
// the edit box the windows are designed on breaks words at blanks only, so a
// word is a run of characters that are not blanks (space, tab), punctuation
// and signs such as "^" included. The blanks after it are left out (the edit
// box would take them too), so that a double-clicked key is the key itself
// and Edit Dictionary finds its entry wherever in a line it stands.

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
// character holding byte `at` selects: that character's word, or on a blank
// the run of blanks around it. A click past the end of the line takes its
// last character. A character of
// the code page (a double-byte one, a UTF-8 sequence) is never split.
ByteRange DoubleClickedWord(std::string_view line, std::size_t at, const CodePage& codePage);

}  // namespace qem

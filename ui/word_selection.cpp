#include "ui/word_selection.h"

namespace qem {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ByteRange DoubleClickedWord(std::string_view line, std::size_t at, const CodePage& codePage) {
  if (line.empty()) return {};
  if (at >= line.size()) at = line.size() - 1;
  // Words start where a character that is not a blank follows a blank, and
  // at the start of the line; the word holding `at` runs to the next start.
  ByteRange word;
  bool afterBlank = false;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t length = codePage.charLength(line, pos);
    const bool blank = length == 1 && IsBlank(line[pos]);
    if (!blank && afterBlank) {
      if (pos > at) return {word.start, pos};
      word.start = pos;
    }
    afterBlank = blank;
    pos += length;
  }
  return {word.start, line.size()};
}

}  // namespace qem

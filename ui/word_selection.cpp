#include "ui/word_selection.h"

namespace qem {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ByteRange DoubleClickedWord(std::string_view line, std::size_t at, const CodePage& codePage) {
  if (line.empty()) return {};
  if (at >= line.size()) at = line.size() - 1;
  // Runs start wherever a blank follows a non-blank or the other way round;
  // the run holding `at` ends at the next start. Characters are walked from
  // the start of the line, so a trail byte is never taken for a blank.
  ByteRange run;
  bool runIsBlank = false;
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t length = codePage.charLength(line, pos);
    const bool blank = length == 1 && IsBlank(line[pos]);
    if (pos == 0 || blank != runIsBlank) {
      if (pos > at) return {run.start, pos};
      run.start = pos;
      runIsBlank = blank;
    }
    pos += length;
  }
  return {run.start, line.size()};
}

}  // namespace qem

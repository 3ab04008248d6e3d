#pragma once
// Text read as a stream: the bytes cut into runs of whole lines, each run
// made into pane text on its own, so that converting the runs one after the
// other gives exactly what converting the whole text at once gives. Every
// run starts at the start of a line, where the reading rule starts afresh
// (a double-byte character never spans a break).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem {

// The end of the last line of `bytes` whose break is settled by what is
// there: just past it, or 0 when no break is settled yet. `bytes` starts at
// the start of a line. A CR that is the last byte may still be the first half
// of CR LF, and a lead byte that is the last byte takes whatever comes next,
// so neither is settled unless `atEnd` (nothing follows), when the whole of
// `bytes` counts. `settledBefore` says that no break settles before that
// offset, so the search may skip those bytes (a single-byte code page only).
std::size_t WholeLinesEnd(std::string_view bytes, const CodePage& codePage, bool atEnd,
                          std::size_t settledBefore = 0);

// A line start found from anywhere in a text: `bytes` are the text from some
// offset on, not known to start a line or a character. Gives the first offset
// after bytes[0] that these bytes show to start a line, or npos when they show
// none yet; with `atEnd` (nothing follows) the end of `bytes` counts as one.
// In a double-byte code page a CR or LF with only lead bytes before it here
// may or may not be a character's second byte (TakenByLeadByte needs the
// bytes before): it is passed over, so the line start found is a true one.
std::size_t LineStartAfter(std::string_view bytes, const CodePage& codePage, bool atEnd);

// LineStartAfter over a text given piece by piece, so that a long search
// need not hold what it passed: the same line start for any cut into pieces.
class LineStartSearch {
 public:
  explicit LineStartSearch(const CodePage& codePage) : codePage_(codePage) {}
  // Searches the next piece. Gives the line start as an offset from the
  // start of the first piece, or npos when none came yet.
  std::size_t scan(std::string_view piece, bool atEnd);
  // The bytes searched since the last break byte passed over (or since the
  // start): one line holds them all.
  std::size_t bytesInOneLine() const { return searched_ - passedOver_; }
  // Just past the last break byte passed over; 0 when none was.
  std::size_t passedOver() const { return passedOver_; }

 private:
  const CodePage& codePage_;
  std::size_t searched_ = 0;  // bytes in the pieces before this one
  std::size_t passedOver_ = 0;
  bool sawNonLead_ = false;  // a byte that is no lead byte came: a character ends there
  bool oddLeads_ = false;    // the pieces so far end in an odd run of lead bytes
  bool pendingCR_ = false;   // the last piece ended with a CR that breaks
};

// The pane text of a run of whole lines (as WholeLinesEnd cuts them) into
// `text`, every line followed by CR LF, the last one too. Gives `run` itself
// (no copy) when it already is such text, otherwise fills `scratch`.
std::string_view PaneTextOfRun(std::string_view run, const CodePage& codePage,
                               std::string& scratch);

}  // namespace qem

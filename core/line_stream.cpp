#include "core/line_stream.h"

#include "core/textlines.h"

namespace qem {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Every CR and LF is a break: the last one settles the lines before it,
// unless it is a CR at the very end.
std::size_t WholeLinesEndByteWise(std::string_view bytes, bool atEnd, std::size_t settledBefore) {
  if (atEnd) return bytes.size();
  std::size_t pos = bytes.size();
  const std::size_t floor = settledBefore > 0 ? settledBefore - 1 : 0;
  while (pos > floor) {
    --pos;
    const char byte = bytes[pos];
    if (byte == kLF) return pos + 1;
    // A CR with a byte after it that is no LF (an LF would have been found
    // first) is a lone CR; one at the end waits for the next byte.
    if (byte == kCR && pos + 1 < bytes.size()) return pos + 1;
  }
  return 0;
}

// A lead byte takes the byte after it, so a CR or LF is a break only when
// it is no such second byte: the run of lead bytes before it tells (see
// TakenByLeadByte; `bytes` starts at a character). Looked for from the end.
std::size_t WholeLinesEndDoubleByte(std::string_view bytes, const CodePage& codePage, bool atEnd) {
  if (atEnd) return bytes.size();
  for (std::size_t pos = bytes.size(); pos > 0;) {
    --pos;
    const char byte = bytes[pos];
    if (byte != kCR && byte != kLF) continue;
    if (TakenByLeadByte(bytes, 0, pos, codePage)) {
      --pos;  // its lead byte is no break either
      continue;
    }
    // An LF settles its line; so does a CR with a byte after it, which is
    // no LF (that would have been found first). A CR at the end waits.
    if (byte == kLF || pos + 1 < bytes.size()) return pos + 1;
  }
  return 0;
}

}  // namespace

std::size_t WholeLinesEnd(std::string_view bytes, const CodePage& codePage, bool atEnd,
                          std::size_t settledBefore) {
  if (codePage.kind() == CodePage::Kind::DoubleByte) {
    return WholeLinesEndDoubleByte(bytes, codePage, atEnd);
  }
  return WholeLinesEndByteWise(bytes, atEnd, settledBefore);
}

std::string_view PaneTextOfRun(std::string_view run, const CodePage& codePage,
                               std::string& scratch) {
  if (run.empty()) return run;
  if (run.ends_with(kLineBreak) && BreaksAlreadyNormal(run, codePage)) {
    return run;
  }
  NormalisePaneTextInto(run, codePage, std::string::npos, scratch);
  if (!scratch.ends_with(kLineBreak)) scratch += kLineBreak;
  return scratch;
}

}  // namespace qem

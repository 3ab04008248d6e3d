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

// A lead byte takes the byte after it, so breaks are only found reading
// forward from the start of a line.
std::size_t WholeLinesEndForward(std::string_view bytes, const CodePage& codePage, bool atEnd) {
  if (atEnd) return bytes.size();
  std::size_t settled = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const char byte = bytes[pos];
    if (byte == kCR) {
      if (pos + 1 == bytes.size()) break;
      pos += bytes[pos + 1] == kLF ? 2 : 1;
      settled = pos;
    } else if (byte == kLF) {
      settled = ++pos;
    } else if (pos + 1 == bytes.size() && codePage.isLeadByte(static_cast<unsigned char>(byte))) {
      break;  // its second byte is still to come
    } else {
      pos += codePage.charLength(bytes, pos);
    }
  }
  return settled;
}

}  // namespace

std::size_t WholeLinesEnd(std::string_view bytes, const CodePage& codePage, bool atEnd,
                          std::size_t settledBefore) {
  if (codePage.kind() == CodePage::Kind::DoubleByte) {
    return WholeLinesEndForward(bytes, codePage, atEnd);
  }
  return WholeLinesEndByteWise(bytes, atEnd, settledBefore);
}

std::string_view PaneTextOfRun(std::string_view run, const CodePage& codePage,
                               std::string& scratch) {
  if (run.empty()) return run;
  if (codePage.kind() != CodePage::Kind::DoubleByte && run.ends_with(kLineBreak) &&
      BreaksAlreadyNormal(run)) {
    return run;
  }
  NormalisePaneTextInto(run, codePage, std::string::npos, scratch);
  if (!scratch.ends_with(kLineBreak)) scratch += kLineBreak;
  return scratch;
}

}  // namespace qem

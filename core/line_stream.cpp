#include "core/line_stream.h"

#include <algorithm>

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

std::size_t LineStartAfter(std::string_view bytes, const CodePage& codePage, bool atEnd) {
  return LineStartSearch(codePage).scan(bytes, atEnd);
}

std::size_t LineStartSearch::scan(std::string_view piece, bool atEnd) {
  const std::size_t npos = std::string_view::npos;
  if (pendingCR_) {
    if (!piece.empty()) return searched_ + (piece[0] == kLF ? 1 : 0);
    return atEnd ? searched_ : npos;
  }
  const bool doubleByte = codePage_.kind() == CodePage::Kind::DoubleByte;
  const auto isLead = [&](char byte) {
    return codePage_.isLeadByte(static_cast<unsigned char>(byte));
  };
  // Up to here the piece holds nothing but lead bytes.
  const std::size_t leadsFirst =
      doubleByte ? static_cast<std::size_t>(std::find_if_not(piece.begin(), piece.end(), isLead) -
                                            piece.begin())
                 : 0;
  for (std::size_t pos = 0; pos < piece.size(); ++pos) {
    const char byte = piece[pos];
    if (byte != kCR && byte != kLF) continue;
    if (doubleByte) {
      const bool onlyLeadsBefore = pos <= leadsFirst;
      if (onlyLeadsBefore && !sawNonLead_) {
        passedOver_ = searched_ + pos + 1;
        continue;
      }
      // Lead bytes back to the piece's start pair up after the pieces before.
      const bool taken =
          TakenByLeadByte(piece, 0, pos, codePage_) != (onlyLeadsBefore && oddLeads_);
      if (taken) continue;
    }
    if (byte == kLF) return searched_ + pos + 1;
    if (pos + 1 < piece.size()) return searched_ + pos + (piece[pos + 1] == kLF ? 2 : 1);
    pendingCR_ = true;  // a CR that may pair with an LF still to come
  }
  if (doubleByte) {
    const std::size_t trailing = static_cast<std::size_t>(
        std::find_if_not(piece.rbegin(), piece.rend(), isLead) - piece.rbegin());
    const bool allLeads = trailing == piece.size();
    oddLeads_ = (allLeads && oddLeads_) != (trailing % 2 == 1);
    sawNonLead_ = sawNonLead_ || !allLeads;
  }
  searched_ += piece.size();
  return atEnd ? searched_ : npos;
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

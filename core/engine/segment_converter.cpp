/*
 * Cuts a line at its barrier bytes and builds the result in out_, with the barriers copied as they
 * are. Each stretch between them goes to the memo first, then to the cascade, then to the line
 * converter. Counters kept across calls decide when lines skip the cutting.
 */
#include "core/engine/segment_converter.h"

#include "core/engine/fast_converter.h"

namespace qem {

SegmentConverter::SegmentConverter(const FastDictionary& dictionary)
    : dictionary_(dictionary), cascade_(dictionary.segmentCascade()) {}

std::string_view SegmentConverter::convert(std::string_view line, std::size_t limit,
                                           FastLineConverter& whole) {
  const auto isBarrier = [this](char c) {
    return dictionary_.barrier(static_cast<unsigned char>(c));
  };
  if (wholeLines_ > 0) {
    --wholeLines_;
    return whole.convertWhole(line, limit);
  }
  std::size_t at = 0;
  while (at < line.size() && !isBarrier(line[at])) ++at;
  if (at == line.size()) return whole.convertWhole(line, limit);  // a single segment

  out_.clear();
  std::size_t longest = 0;  // at least the longest the whole line was
  std::size_t begin = 0;
  for (;;) {
    if (at > begin) longest += convertSegment(line.substr(begin, at - begin), limit, whole);
    if (at == line.size()) break;
    begin = at;
    while (at < line.size() && isBarrier(line[at])) ++at;
    out_.append(line.substr(begin, at - begin));
    longest += at - begin;
    begin = at;
    while (at < line.size() && !isBarrier(line[at])) ++at;
  }
  // The peaks need not have come at the same time, so their sum is only an upper bound: 6 and 6
  // around one barrier make 13, past a limit of 12 the line may have kept.
  if (longest > limit) return whole.convertWhole(line, limit);  // it may pass: the exact way
  return out_;
}

std::size_t SegmentConverter::convertSegment(std::string_view segment, std::size_t limit,
                                             FastLineConverter& whole) {
  const bool memo = segment.size() <= SegmentMemo::kLongestSegment;
  const std::uint64_t hash = memo ? SegmentMemo::Hash(segment) : 0;
  SegmentMemo::Found found;
  if (memo && memo_.find(segment, hash, found)) {
    out_.append(found.converted);
    return found.peak;
  }
  const std::size_t begin = out_.size();
  std::size_t peak = 0;
  std::size_t applied = 0;
  // A cascade that gives up leaves out_ as it was, so the general mode can append instead.
  if (cascade_ == nullptr || segment.size() > SegmentCascade::kMostBytes ||
      !cascade_->convert(segment, work_, out_, peak, applied)) {
    out_.append(whole.convertWhole(segment, limit));
    peak = whole.lastPeak();
    applied = whole.lastApplied();
  }
  if (memo) memo_.keep(segment, hash, std::string_view(out_).substr(begin), peak);
  applied_ += applied;
  if (++counted_ == kCountedSegments) {
    // Of 4096 segments counted, 4095 replacing entries switch to whole lines and 4096 do not. The
    // line at hand is still finished in segments.
    if (applied_ < counted_) wholeLines_ = kWholeLines;
    counted_ = 0;
    applied_ = 0;
  }
  return peak;
}

}  // namespace qem

#include "core/engine/segment_converter.h"

#include <algorithm>

#include "core/engine/fast_converter.h"

namespace qem {

SegmentConverter::SegmentConverter(const FastDictionary& dictionary, WholeLineConverter& whole)
    : dictionary_(dictionary),
      whole_(whole),
      tuning_(dictionary.tuning()),
      cascade_(dictionary.segmentCascade()),
      memo_(tuning_.memoSlots, tuning_.memoBytes) {}

std::string_view SegmentConverter::convert(std::string_view line, std::size_t limit) {
  const auto isBarrier = [this](char c) {
    return dictionary_.barrier(static_cast<unsigned char>(c));
  };
  if (wholeLines_ > 0) {
    --wholeLines_;
    return whole_.convertWhole(line, limit).text;
  }
  std::size_t at = 0;
  while (at < line.size() && !isBarrier(line[at])) ++at;
  if (at == line.size()) return whole_.convertWhole(line, limit).text;  // a single segment

  out_.clear();
  std::size_t longest = 0;  // at least the longest the whole line was
  std::size_t begin = 0;
  for (;;) {
    if (at > begin) longest += convertSegment(line.substr(begin, at - begin), limit);
    if (at == line.size()) break;
    begin = at;
    while (at < line.size() && isBarrier(line[at])) ++at;
    out_.append(line.substr(begin, at - begin));
    longest += at - begin;
    begin = at;
    while (at < line.size() && !isBarrier(line[at])) ++at;
  }
  if (longest > limit) return whole_.convertWhole(line, limit).text;  // it may pass: the exact way
  return out_;
}

std::size_t SegmentConverter::convertSegment(std::string_view segment, std::size_t limit) {
  const bool memo = segment.size() <= SegmentMemo::kLongestSegment;
  const std::uint64_t hash = memo ? SegmentMemo::Hash(segment) : 0;
  SegmentMemo::Found found;
  if (memo && memo_.find(segment, hash, found)) {
    out_.append(found.converted);
    // What the memo spares counts for cutting as the entries that replaced.
    applied_ += found.applied;
    return found.peak;
  }
  const std::size_t begin = out_.size();
  std::size_t peak = 0;
  std::size_t applied = 0;
  if (cascade_ == nullptr || segment.size() > SegmentCascade::kMostBytes ||
      !cascade_->convert(segment, work_, out_, peak, applied)) {
    const WholeLineConverter::Converted converted = whole_.convertWhole(segment, limit);
    out_.append(converted.text);
    peak = converted.peak;
    applied = converted.applied;
  }
  if (memo) memo_.keep(segment, hash, std::string_view(out_).substr(begin), peak, applied);
  applied_ += applied;
  if (++counted_ >= tuning_.countedSegments) {
    // The first counts meet a memo still cold: lines go whole for a
    // sixteenth of wholeLines first, twice as long after each count that
    // does not pay, up to wholeLines.
    const std::size_t first =
        std::min<std::size_t>(tuning_.wholeLines, 1 + tuning_.wholeLines / 16);
    if (applied_ < counted_) {
      wholeLines_ = std::clamp(wholeAfter_, first, tuning_.wholeLines);
      wholeAfter_ = std::min(2 * wholeLines_, tuning_.wholeLines);
    } else {
      wholeAfter_ = first;
    }
    counted_ = 0;
    applied_ = 0;
  }
  return peak;
}

}  // namespace qem

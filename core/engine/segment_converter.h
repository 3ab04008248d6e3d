#pragma once
// Lines converted segment by segment, for dictionaries whose replacements
// may feed later keys (cascades).
//
// A barrier byte (FastDictionary::barrier) can never lie inside an
// occurrence of a key, in the line or in anything the entries make of it,
// and it is always a character of its own. So no replacement ever reaches
// across it, and greedy left-to-right matching on the whole line finds, in
// each stretch between barriers, just what it finds in that stretch alone:
// the line converts as its segments converted one by one, the barriers kept.
// Words recur, so each segment's conversion is kept in a bounded memo; a
// segment met first is converted by SegmentCascade (single-byte code pages)
// or by the line converter's general mode.
//
// Cutting pays where entries cascade; where a segment met first takes fewer
// than one replacing entry on average, the memo's look-ups cost more than
// they spare, and lines go whole for a while (then the count starts again).
//
// The capacity: a line passes it only if some segment alone passes it
// (the line converter throws then, as the reference would), or if the
// longest each segment was, added up with the barriers, passes it; then the
// whole line is converted again the exact way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/segment_cascade.h"
#include "core/engine/segment_memo.h"

namespace qem {

class FastDictionary;
class FastLineConverter;

class SegmentConverter {
 public:
  explicit SegmentConverter(const FastDictionary& dictionary);

  // The line after every entry, as FastLineConverter::convertWhole would
  // give it; `whole` converts what is not done here. The view stays valid
  // until the next call.
  std::string_view convert(std::string_view line, std::size_t limit, FastLineConverter& whole);

 private:
  // Appends the segment's conversion to out_; returns the longest it was.
  std::size_t convertSegment(std::string_view segment, std::size_t limit, FastLineConverter& whole);

  // Segments converted (not found in the memo) per count, and the lines
  // that then go whole when they took fewer replacing entries than that.
  static constexpr std::size_t kCountedSegments = 4096;
  static constexpr std::size_t kWholeLines = 16384;

  const FastDictionary& dictionary_;
  const SegmentCascade* cascade_;  // nullptr: the general mode for every segment
  std::size_t counted_ = 0;        // segments converted in this count
  std::size_t applied_ = 0;        // entries that replaced something in them
  std::size_t wholeLines_ = 0;     // lines still to go whole
  SegmentCascade::Work work_;
  SegmentMemo memo_;
  std::string out_;
};

}  // namespace qem

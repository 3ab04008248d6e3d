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
struct EngineTuning;

// What converts a text as one line, without cutting it: the segments hand
// it a segment met first, and a line they do not convert themselves.
class WholeLineConverter {
 public:
  struct Converted {
    std::string_view text;  // valid until the next call
    std::size_t peak;       // the longest the text was after any entry
    std::size_t applied;    // how many entries replaced something
  };
  // Throws Error("Text exceeds memo capacity") exactly when ConvertLine
  // would with the same limit.
  virtual Converted convertWhole(std::string_view line, std::size_t limit) = 0;

 protected:
  ~WholeLineConverter() = default;
};

class SegmentConverter {
 public:
  // `whole` must outlive the converter.
  SegmentConverter(const FastDictionary& dictionary, WholeLineConverter& whole);

  // The line after every entry, as `whole` would give it. The view stays
  // valid until the next call.
  std::string_view convert(std::string_view line, std::size_t limit);

 private:
  // Appends the segment's conversion to out_; returns the longest it was.
  std::size_t convertSegment(std::string_view segment, std::size_t limit);

  const FastDictionary& dictionary_;
  WholeLineConverter& whole_;
  const EngineTuning& tuning_;
  const SegmentCascade* cascade_;  // nullptr: the general mode for every segment
  std::size_t counted_ = 0;        // segments converted in this count
  std::size_t applied_ = 0;        // entries that replaced something in them
  std::size_t wholeLines_ = 0;     // lines still to go whole
  std::size_t wholeAfter_ = 0;     // how many the next count that does not pay sends whole
  SegmentCascade::Work work_;
  SegmentMemo memo_;
  std::string out_;
};

}  // namespace qem

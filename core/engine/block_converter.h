#pragma once
// The byte-wise conversion of many lines at once: the same result as
// FastLineConverter line by line, with the bookkeeping done once per block of
// lines instead of once per line.
//
// A block is a run of whole pane lines, at most kMaxBlockBytes long, scanned
// in one go (CR and LF occur in no key, so no occurrence crosses a line
// break). Only keys that hold no earlier entry's key are looked for: the
// others never replace anything in the text as it was. The occurrences are
// sorted by entry with a counting sort, each entry takes its untouched ones
// left to right without overlap, and the lines are written out once, runs of
// lines in one go. A line where an entry replaced with text that may
// take part in a key (a possible cascade) is converted again by the line
// converter; so is a block whose result could come near the capacity.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/character_scan.h"
#include "core/engine/fast_converter.h"
#include "core/engine/replacement_sink.h"

namespace qem {

class BlockConverter {
 public:
  // Block offsets are kept in 16 bits, entries in the other 16.
  static constexpr std::size_t kMaxBlockBytes = 0xFFFF;
  static_assert(kMaxBlockBytes <= 0xFFFF, "a block offset must fit the packed start's 16 bits");
  static_assert(BlockScan::kMostPatterns - 1 <= 0xFFFF,
                "an entry id must fit the packed id's 16 bits");

  // For a dictionary whose plan converts by blocks (ConversionPlan::blocks).
  // In a multi-byte code page the block is scanned by characters or
  // upper-cased into a copy, and occurrences that begin on a byte that
  // begins no character are passed over, as the replace-all does; an entry
  // that is not inert there (its key or replacement could pair with its
  // neighbours) sends its line to the line converter.
  explicit BlockConverter(const FastDictionary& dictionary);

  // Appends the conversion of `lines` (consecutive lines of one pane text,
  // together at most kMaxBlockBytes long) to `result`, each followed by
  // CR LF, exactly as converting them one by one with `lineConverter` and
  // AppendPaneLine would, the capacity stop included. `result` is empty or
  // ends with CR LF. Returns the share of the lines that had to be
  // converted again one by one.
  double convert(std::span<const std::string_view> lines, FastLineConverter& lineConverter,
                 std::string& result, std::size_t capacity);

  // Tells `sink` (nullptr: nobody) of every line as it is written.
  void setReplacementSink(ReplacementSink* sink) { sink_ = sink; }

 private:
  struct Group {
    std::uint32_t entry;
    std::uint32_t begin;  // in starts_
    std::uint32_t end;
  };

  bool collectOccurrences(std::span<const std::string_view> lines, std::string_view text);
  void groupByEntry();
  std::size_t takeOccurrences(std::span<const std::string_view> lines, std::string_view text);
  void flagLineAt(std::span<const std::string_view> lines, std::string_view text,
                  std::uint32_t offset);
  void prepareTail();
  char* copyUntouched(std::string_view text, std::size_t from, std::size_t to, char* out) const;
  char* writeRange(std::string_view text, std::size_t begin, std::size_t end, char* out) const;
  void reportEdits(std::span<const std::string_view> lines, std::size_t first, std::size_t last);

  struct TailByte {
    char bytes[8];
    std::uint8_t length;
  };

  const FastDictionary& dictionary_;
  std::size_t tail_;  // the first entry of the tail
  std::array<TailByte, 256> tailBytes_{};
  bool tailGrows_ = false;
  bool multiByte_;         // upper-casing is not byte by byte
  bool startMarks_;        // multi-byte: the byte map marks bytes that begin no character
  std::string upperText_;  // multi-byte: the block upper-cased
  std::string arena_;
  std::vector<const char*> replacements_;  // per entry, in arena_
  // Per entry, the first and the second half of the block's occurrences;
  // zero between blocks.
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> secondCounts_;
  std::vector<std::uint32_t> packed_;  // entry << 16 | start, in the order found
  std::size_t packedCount_ = 0;
  std::vector<std::uint32_t> scanScratch_;
  std::vector<std::uint16_t> starts_;     // grouped by entry, each group in source order
  std::vector<Group> groups_;             // in dictionary order
  std::vector<std::uint8_t> marks_;       // per block byte: kReplaced, kNotStart
  std::vector<std::uint64_t> startBits_;  // a bit per block byte where a replacement starts
  std::vector<std::uint16_t> editEntry_;  // the entry replacing there
  std::vector<std::uint8_t> lineFlags_;   // per line: convert it again one by one
  std::size_t flagged_ = 0;
  std::size_t lineHint_ = 0;
  ReplacementSink* sink_ = nullptr;
  std::vector<std::uint16_t> lineEdits_;  // for the sink
};

}  // namespace qem

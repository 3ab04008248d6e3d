#pragma once
// What segments of lines converted to, kept so that a segment met again (a
// word that recurs) is converted once. A segment is kept the second time it
// is converted (a bit per hash remembers the first), so words met once do
// not crowd out the ones that recur. Bounded: the table grows to at most
// its most slots and the kept bytes to its most bytes (EngineTuning); past
// that the memo starts afresh. Nothing is taken before the first segment
// is kept.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qem {

class SegmentMemo {
 public:
  // Longer segments are not kept.
  static constexpr std::size_t kLongestSegment = 64;
  // Bits remembering the segments converted once.
  static constexpr std::size_t kSeenBits = std::size_t{1} << 20;

  // `mostSlots` a power of two.
  SegmentMemo(std::size_t mostSlots, std::size_t mostBytes);

  static std::uint64_t Hash(std::string_view segment);

  struct Found {
    std::string_view converted;
    std::size_t peak;     // the longest the segment was while converted
    std::size_t applied;  // how many entries replaced something in it (at most 255)
  };

  // The conversion kept for `segment` (hashed by Hash), if any.
  bool find(std::string_view segment, std::uint64_t hash, Found& found) const;
  // Keeps it when it was converted before and fits.
  void keep(std::string_view segment, std::uint64_t hash, std::string_view converted,
            std::size_t peak, std::size_t applied);

 private:
  struct Slot {
    std::uint32_t tag;     // 0 when empty
    std::uint32_t offset;  // of the segment in arena_, its conversion after it
    std::uint32_t peak;
    std::uint8_t segmentLength;
    std::uint8_t applied;
    std::uint16_t convertedLength;
  };
  static_assert(sizeof(Slot) == 16, "four slots to a cache line");
  static_assert(kLongestSegment <= 0xFF, "a segment's length fits its byte");

  static std::uint32_t TagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32) | 1;
  }
  bool seenBefore(std::uint64_t hash);
  void place(const Slot& slot, std::uint64_t hash);
  void grow();
  void clear();

  std::size_t mostSlots_;
  std::size_t mostBytes_;
  std::vector<Slot> slots_;  // a power of two, empty until first kept
  std::vector<char> arena_;
  std::size_t kept_ = 0;
  std::vector<std::uint64_t> seen_;
  std::size_t seenCount_ = 0;
};

}  // namespace qem

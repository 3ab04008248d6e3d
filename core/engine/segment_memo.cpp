/*
 * Keeps the conversions of short segments so that a recurring one need not be converted again. The
 * caller hashes a segment, asks find, and after a miss hands the result to keep, which stores it
 * only once the segment has been met before. Texts lie back to back in arena_, source then result;
 * slots_ is an open-addressed table of offsets into it, where tag 0 marks a free slot. Single
 * entries are never removed: when a bound on slots or bytes is reached, all go at once.
 */
#include "core/engine/segment_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qem {
namespace {

// The table holds at most three quarters of its slots, so that a probe
// stays short; it starts with kFirstSlots.
constexpr std::size_t kFirstSlots = std::size_t{1} << 12;
bool Crowded(std::size_t kept, std::size_t slots) { return 4 * kept >= 3 * slots; }

std::uint64_t Load(const char* bytes, std::size_t n) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, n);
  return word;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  return x ^ (x >> 32);
}

}  // namespace

SegmentMemo::SegmentMemo(std::size_t mostSlots, std::size_t mostBytes)
    : mostSlots_(std::bit_ceil(std::max<std::size_t>(mostSlots, 4))), mostBytes_(mostBytes) {}

std::uint64_t SegmentMemo::Hash(std::string_view segment) {
  const char* bytes = segment.data();
  std::size_t n = segment.size();
  std::uint64_t hash = n * 0x9E3779B97F4A7C15ull;
  while (n > 8) {
    hash = Mix(hash ^ Load(bytes, 8));
    bytes += 8;
    n -= 8;
  }
  // One to eight bytes are left here, none only for an empty segment: 20 bytes go as 8, 8 and 4.
  // Their count in the top bits tells a short rest from one that ends in real zero bytes.
  return Mix(hash ^ Load(bytes, n) ^ (std::uint64_t{n} << 59));
}

bool SegmentMemo::find(std::string_view segment, std::uint64_t hash, Found& found) const {
  if (slots_.empty() || segment.size() > kLongestSegment) return false;
  const std::uint32_t tag = TagOf(hash);
  const std::size_t mask = slots_.size() - 1;
  // The probe ends because keep always leaves free slots.
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.tag == 0) return false;
    if (slot.tag != tag || slot.segmentLength != segment.size()) continue;
    const char* kept = arena_.data() + slot.offset;
    if (std::memcmp(kept, segment.data(), segment.size()) != 0) continue;
    // The view points into arena_, so it holds only until the next keep.
    found.converted = std::string_view(kept + segment.size(), slot.convertedLength);
    found.peak = slot.peak;
    found.applied = slot.applied;
    return true;
  }
}

bool SegmentMemo::seenBefore(std::uint64_t hash) {
  if (seen_.empty()) seen_.resize(kSeenBits / 64);
  const std::size_t bit = static_cast<std::size_t>(hash >> 7) & (kSeenBits - 1);
  std::uint64_t& word = seen_[bit / 64];
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  if (word & mask) return true;
  word |= mask;
  // Once a quarter of the bits are set, a segment met once passes for one
  // met before too often: start afresh.
  if (++seenCount_ >= kSeenBits / 4) {
    // The bit just set goes too, so this segment counts as new when next met.
    std::fill(seen_.begin(), seen_.end(), 0);
    seenCount_ = 0;
  }
  return false;
}

void SegmentMemo::keep(std::string_view segment, std::uint64_t hash, std::string_view converted,
                       std::size_t peak, std::size_t applied) {
  // A peak past 32 bits (possible only where size_t is wider) is not kept.
  if (segment.size() > kLongestSegment || converted.size() > 0xFFFF || (peak >> 16) >> 16 != 0) {
    return;
  }
  if (!seenBefore(hash)) return;
  const std::size_t bytes = segment.size() + converted.size();
  if (bytes > mostBytes_) return;
  if (arena_.size() + bytes > mostBytes_) clear();
  if (slots_.empty()) slots_.resize(std::min(kFirstSlots, mostSlots_));
  // With 4096 slots the 3072nd entry is already too many (4 * 3072 = 3 * 4096), so the table grows
  // before taking it.
  if (Crowded(kept_ + 1, slots_.size())) {
    if (slots_.size() < mostSlots_) {
      grow();
    } else {
      clear();
    }
  }
  const std::size_t offset = arena_.size();
  arena_.insert(arena_.end(), segment.begin(), segment.end());
  arena_.insert(arena_.end(), converted.begin(), converted.end());
  place({TagOf(hash), static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(peak),
         static_cast<std::uint8_t>(segment.size()),
         static_cast<std::uint8_t>(std::min<std::size_t>(applied, 0xFF)),
         static_cast<std::uint16_t>(converted.size())},
        hash);
  ++kept_;
}

void SegmentMemo::place(const Slot& slot, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (slots_[at].tag != 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

void SegmentMemo::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.tag == 0) continue;
    // A slot holds the tag, not the hash, so the hash is worked out again from the kept text.
    place(slot, Hash(std::string_view(arena_.data() + slot.offset, slot.segmentLength)));
  }
}

void SegmentMemo::clear() {
  // seen_ stays as it is, so a recurring segment can be kept again at its next miss.
  std::fill(slots_.begin(), slots_.end(), Slot{});
  arena_.clear();
  kept_ = 0;
}

}  // namespace qem

/*
 * Turns a block of text into a list of places where keys end, for expandPacked to unfold into
 * occurrences. The constructor lays out the keys of every automaton state as ready-made numbers,
 * so that unfolding needs one addition per key. A scan then steps the automaton through four parts
 * of the text in turn and notes an (end, state) pair at each live state. The pairs lie in the
 * caller's scratch buffer, so a result holds only until that buffer is used again or resized.
 */
#include "core/engine/block_scan.h"

#include <algorithm>

namespace qem {

BlockScan::BlockScan(const KeyAutomaton& automaton, const std::vector<std::uint32_t>& spans)
    : automaton_(automaton) {
  static_assert(kMostPatterns == std::size_t{1} << 16, "ids above a 16-bit start");
  const std::size_t states = automaton.stateCount();
  packedStart_.resize(states + 1);
  for (std::uint32_t s = 0; s < states; ++s) {
    packedStart_[s] = static_cast<std::uint32_t>(packedOutputs_.size());
    automaton.forEachPatternEndingAt(s, [&](std::uint32_t id) {
      if (automaton.shadowed(id)) return;
      const std::uint32_t span = spans.empty() ? automaton.patternLength(id) : spans[id];
      // Adding an end offset later yields id and start at once: id 3 with span 5 is stored as
      // 0x2FFFB, and an end at 12 gives 0x30007, entry 3 at start 7. For id 0 the subtraction
      // wraps around, and the addition wraps it back.
      packedOutputs_.push_back((id << 16) - span);
    });
  }
  // Closes the last state's range; set before the padding goes in, so that the padding never
  // counts as a key.
  packedStart_[states] = static_cast<std::uint32_t>(packedOutputs_.size());
  // expandPacked reads four numbers even for a state with fewer, which at the last states would
  // run past the end.
  packedOutputs_.resize(packedOutputs_.size() + kSlack, 0);
}

std::array<BlockScan::ScanPart, BlockScan::kParts> BlockScan::PartsOf(
    std::string_view text, const Starts& starts, std::vector<std::uint32_t>& scratch) {
  std::array<ScanPart, kParts> parts{};
  for (std::size_t p = 0; p < kParts; ++p) {
    const std::size_t begin = p == 0 ? 0 : starts[p - 1];
    const std::size_t end = p + 1 < kParts ? starts[p] : text.size();
    // A part lists at most one pair per byte, so starting its run at twice its offset keeps the
    // runs of different parts from overlapping.
    parts[p] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
                scratch.data() + 2 * begin, 0, KeyAutomaton::kStartValue};
  }
  return parts;
}

BlockScan::ListedEnds BlockScan::ListedOf(const std::array<ScanPart, kParts>& parts) {
  ListedEnds listed{};
  for (std::size_t p = 0; p < kParts; ++p) {
    listed.pairs[p] = parts[p].out;
    listed.counts[p] = parts[p].ends;
  }
  return listed;
}

BlockScan::ListedEnds BlockScan::listEnds(std::string_view text, const Starts& starts,
                                          bool foldedClasses,
                                          std::vector<std::uint32_t>& scratch) const {
  constexpr unsigned kLive = KeyAutomaton::kLiveShift;
  if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
  if (automaton_.literalSearch(foldedClasses)) {  // around the needles: all in the first part
    ListedEnds listed{};
    std::uint32_t* out = scratch.data();
    std::size_t ends = 0;
    automaton_.forEachState(text, foldedClasses, [&](std::size_t i, std::uint32_t state) {
      // The pair is written every time, but the count moves on only if the live bit is set;
      // otherwise the next pair overwrites it.
      out[2 * ends] = static_cast<std::uint32_t>(i + 1);
      out[2 * ends + 1] = state;
      ends += (state >> kLive) & 1;
    });
    // The other parts get a valid pointer too, with a count of zero.
    listed.pairs.fill(out);
    listed.counts[0] = ends;
    return listed;
  }
  const KeyAutomaton::ByteClass* classes = automaton_.classes(foldedClasses);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::array<ScanPart, kParts> parts = PartsOf(text, starts, scratch);
  automaton_.withStep([&](auto next) {
    auto step = [&](ScanPart& part, std::uint32_t i) {
      part.state = next(part.state, classes[bytes[part.at + i]]);
      part.out[2 * part.ends] = part.at + i + 1;
      part.out[2 * part.ends + 1] = part.state;
      part.ends += (part.state >> kLive) & 1;
    };
    // Parts of 10, 12, 9 and 11 bytes take 9 steps together, then 1, 3, 0 and 2 alone.
    std::uint32_t common = parts[0].end - parts[0].at;
    for (const ScanPart& part : parts) common = std::min(common, part.end - part.at);
    static_assert(kParts == 4, "the loop below steps every part");
    for (std::uint32_t i = 0; i < common; ++i) {
      step(parts[0], i);
      step(parts[1], i);
      step(parts[2], i);
      step(parts[3], i);
    }
    for (ScanPart& part : parts) {
      for (std::uint32_t i = common; i < part.end - part.at; ++i) step(part, i);
    }
  });
  return ListedOf(parts);
}

BlockScan::ListedEnds BlockScan::listCharacterEnds(std::string_view text, const Starts& starts,
                                                   const std::uint16_t* steps,
                                                   const KeyAutomaton::ByteClass* alone,
                                                   std::vector<std::uint32_t>& scratch) const {
  constexpr unsigned kLive = KeyAutomaton::kLiveShift;
  if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::array<ScanPart, kParts> parts = PartsOf(text, starts, scratch);
  automaton_.withStep([&](auto next) {
    auto record = [&](ScanPart& part) {
      // The position has already moved past the character, so it is the end offset.
      part.out[2 * part.ends] = part.at;
      part.out[2 * part.ends + 1] = part.state;
      part.ends += (part.state >> kLive) & 1;
    };
    // While the part has a byte after this one to read.
    auto step = [&](ScanPart& part) {
      // A value of 11 means class 5 and a character of two bytes.
      const unsigned stepped = steps[bytes[part.at] << 8 | bytes[part.at + 1]];
      part.at += 1 + (stepped & 1u);
      part.state = next(part.state, static_cast<KeyAutomaton::ByteClass>(stepped >> 1));
      record(part);
    };
    // The parts side by side as locals: in the array the compiler would
    // load them again after every store of a listed end.
    static_assert(kParts == 4, "the loop below steps every part");
    ScanPart a = parts[0], b = parts[1], c = parts[2], d = parts[3];
    // Characters differ in width, so each part's position is checked every round.
    while (a.at + 1 < a.end && b.at + 1 < b.end && c.at + 1 < c.end && d.at + 1 < d.end) {
      step(a);
      step(b);
      step(c);
      step(d);
    }
    parts = {a, b, c, d};
    for (ScanPart& part : parts) {
      while (part.at + 1 < part.end) step(part);
      // Not reached when a two-byte character took the last byte, or when the part is empty.
      if (part.at + 1 == part.end) {
        part.state = next(part.state, alone[bytes[part.at]]);
        ++part.at;
        record(part);
      }
    }
  });
  return ListedOf(parts);
}

}  // namespace qem

#pragma once
// The block converter's search driver over a KeyAutomaton. A block is
// scanned in kParts parts side by side (split after line breaks, where the
// automaton starts afresh), so that the table look-ups of one part overlap
// those of the others; the scan lists the states that end an unshadowed
// key, and those are turned into occurrences packed as entry << 16 | start,
// one addition each (each state's unshadowed keys are kept pre-packed as
// (id << 16) - length).
//
// A key is shadowed when one with a smaller id occurs inside it (an equal
// one included): wherever it occurs, so does that one. Replacing key by key
// in id order, left to right without overlap, never takes a shadowed key's
// occurrence in the text as it was: the one inside it, or whatever took its
// place, was taken first and overlaps it. Leaving them out spares the work
// of rejecting them one by one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/engine/key_automaton.h"

namespace qem {

class BlockScan {
 public:
  static constexpr std::size_t kParts = 4;
  // Packed ids take 16 bits, starts the other 16: texts under 64 KB.
  static constexpr std::size_t kMostPatterns = 0x10000;
  // Room expandPacked needs in `out` beyond maxMatches: it copies four at a
  // time.
  static constexpr std::size_t kSlack = 4;

  using Starts = std::array<std::size_t, kParts - 1>;

  // The pattern-ending states a scan went through, as (end, state value)
  // pairs, a run per part.
  struct ListedEnds {
    std::array<const std::uint32_t*, kParts> pairs;
    std::array<std::size_t, kParts> counts;
  };

  // Whether the automaton's outputs can be packed: at most kMostPatterns
  // patterns, output chains laid out flat.
  static bool Packs(const KeyAutomaton& automaton) {
    return automaton.flatOutputs() && automaton.patternCount() <= kMostPatterns;
  }

  // For a scan of `automaton` (which must outlive this and Packs): the
  // occurrences of pattern i span spans[i] bytes of the text, or the
  // pattern's own length when `spans` is empty (a scan by characters gives
  // each key's length in bytes).
  explicit BlockScan(const KeyAutomaton& automaton, const std::vector<std::uint32_t>& spans = {});

  const KeyAutomaton& automaton() const { return automaton_; }

  // Lists the ends of unshadowed patterns in `text` (under 64 KB), byte by
  // byte. `starts` are where the parts after the first begin, in order; the
  // byte before each is of class 0, so the scan starts afresh there. With a
  // literal search (KeyAutomaton::literalSearch) all goes in the first part.
  // The pairs live in `scratch`.
  ListedEnds listEnds(std::string_view text, const Starts& starts, bool foldedClasses,
                      std::vector<std::uint32_t>& scratch) const;

  // The same for a text read by characters of one or two bytes, one step
  // per character: steps[b << 8 | next] is the class of the character that
  // begins with byte b followed by byte `next`, times two, plus one when the
  // character takes both. The last byte of each part is read as a character
  // by itself, of class alone[b]. Ends are byte offsets.
  ListedEnds listCharacterEnds(std::string_view text, const Starts& starts,
                               const std::uint16_t* steps, const KeyAutomaton::ByteClass* alone,
                               std::vector<std::uint32_t>& scratch) const;

  // Every occurrence of an unshadowed pattern the listed ends hold, as
  // id << 16 | start, in the order of their ends, into `out`. Returns how
  // many, or npos (having stopped) past maxMatches.
  std::size_t expandPacked(const ListedEnds& ends, std::uint32_t* out,
                           std::size_t maxMatches) const {
    std::size_t found = 0;
    const std::uint32_t* packed = packedOutputs_.data();
    for (std::size_t part = 0; part < kParts; ++part) {
      const std::uint32_t* pairs = ends.pairs[part];
      for (std::size_t e = 0; e < ends.counts[part]; ++e) {
        const std::uint32_t end = pairs[2 * e];
        const std::uint32_t s = automaton_.stateOf(pairs[2 * e + 1]);
        const std::uint32_t first = packedStart_[s];
        const std::size_t n = packedStart_[s + 1] - first;
        if (found + n > maxMatches) return std::string_view::npos;
        // Most states end one to four keys: copied without a loop.
        static_assert(kSlack >= 4, "four are copied whatever the count");
        const std::uint32_t* from = packed + first;
        std::uint32_t* to = out + found;
        to[0] = from[0] + end;
        to[1] = from[1] + end;
        to[2] = from[2] + end;
        to[3] = from[3] + end;
        for (std::size_t j = 4; j < n; ++j) to[j] = from[j] + end;
        found += n;
      }
    }
    return found;
  }

 private:
  // One part of a scan: where it is (the byte scan counts from its start
  // instead), where it ends, and what it listed.
  struct ScanPart {
    std::uint32_t at;
    std::uint32_t end;
    std::uint32_t* out;
    std::size_t ends;
    std::uint32_t state;
  };
  static std::array<ScanPart, kParts> PartsOf(std::string_view text, const Starts& starts,
                                              std::vector<std::uint32_t>& scratch);
  static ListedEnds ListedOf(const std::array<ScanPart, kParts>& parts);

  const KeyAutomaton& automaton_;
  // The unshadowed patterns of state s: [packedStart_[s], packedStart_[s + 1])
  // in packedOutputs_, each as (id << 16) - span; kSlack more at the end.
  std::vector<std::uint32_t> packedStart_;
  std::vector<std::uint32_t> packedOutputs_;
};

}  // namespace qem

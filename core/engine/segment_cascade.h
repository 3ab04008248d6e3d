#pragma once
// The conversion of one short text (a segment of a line between barrier
// bytes, see SegmentConverter) in a single-byte code page, for dictionaries
// whose replacements feed later keys: the same result as ConvertLine, at a
// cost that follows the replacements made rather than the text times the
// entries that change it.
//
// The text is kept with the automaton's state after every byte. The keys
// that end at a byte are those of its state's output chain, kept sorted by
// entry, and each byte remembers the first entry of its chain not applied
// yet. So the next entry to apply is the smallest of those, its occurrences
// are the bytes that name it, and after a replacement the automaton steps
// only through the replacement and the bytes after it until its state is
// again the one the old text had there: from then on the states, and so the
// occurrences, are the old ones.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_dictionary.h"
#include "core/engine/key_automaton.h"

namespace qem {

class SegmentCascade {
 public:
  // Working texts are at most this long; a text that would grow past it is
  // left to the general mode.
  static constexpr std::size_t kMostBytes = 64;
  // Entry ids are kept in 15 bits (so that four compare at once in a word),
  // one value marking the end of a chain.
  static constexpr std::size_t kMostEntries = 0x7FFF;

  // Whether a dictionary can be converted this way: the automaton dense and
  // scanned with the code page's byte fold (a single-byte code page), and
  // fewer than kMostEntries entries.
  static bool Suits(const std::vector<CompiledEntry>& entries, const KeyAutomaton& automaton,
                    bool bytewiseFold);

  // `automaton` is over the entries' upper-cased keys with the byte fold
  // set; both must outlive this.
  SegmentCascade(const std::vector<CompiledEntry>& entries, const KeyAutomaton& automaton);

  // A byte of the working text, the automaton's value after it, and the
  // first entry of that state's chain not applied yet (kEnd for none).
  struct Cell {
    std::uint32_t state;
    std::uint16_t next;
    char byte;
  };
  static_assert(sizeof(Cell) == 8, "cells are copied in blocks");
  // Cells are copied kCopyCells at a time, so every array of them has that
  // many spare at its end.
  static constexpr std::size_t kCopyCells = 16;

  // Scratch for convert: one per thread.
  class Work {
   private:
    friend class SegmentCascade;
    using Text = std::array<Cell, kMostBytes + kCopyCells>;
    Text one, other;
    std::array<std::uint8_t, kMostBytes> starts;  // of the occurrences an entry replaces
  };

  // Appends to `out` what every entry in order makes of `text` (at most
  // kMostBytes bytes), as ConvertLine would without a limit; sets `peak` to
  // the longest the text was after any entry and `applied` to the number of
  // entries that replaced something. Returns false, with `out` as it was,
  // when the text would grow past kMostBytes.
  bool convert(std::string_view text, Work& work, std::string& out, std::size_t& peak,
               std::size_t& applied) const;

 private:
  static constexpr std::uint16_t kEnd = kMostEntries;  // ends every chain
  static_assert(kEnd < 0x8000, "ids compare four at a time below the lanes' top bits");

  // The first entry at or after `from` among those that end where a scan
  // reached `value`, or kEnd. Most chains hold at most kPacked entries,
  // packed in one word, smallest first, kEnd after the last: the lanes at or
  // above `from` are found at once, without branches, and the first of
  // them is the one.
  std::uint16_t firstFrom(std::uint32_t value, std::uint32_t from) const {
    constexpr std::uint64_t kLanes = 0x0001000100010001ull;
    constexpr std::uint64_t kTops = 0x8000 * kLanes;
    const std::uint32_t state = stepper_.stateOf(value);
    const std::uint64_t packed = packed_[state];
    // A lane's top bit survives the subtraction where its id is >= from
    // (ids and `from` are below 0x8000, so no lane borrows from the next).
    const std::uint64_t atOrAbove = ((packed | kTops) - from * kLanes) & kTops;
    if (atOrAbove == 0) [[unlikely]] {  // all four passed: a long chain goes on
      return longChain_[state] ? longFirstFrom(state, from) : kEnd;
    }
    // The lowest surviving top bit is bit 15 of the first lane at or above.
    const auto shift = static_cast<unsigned>(std::countr_zero(atOrAbove)) & ~15u;
    return static_cast<std::uint16_t>(packed >> shift);
  }
  std::uint16_t longFirstFrom(std::uint32_t state, std::uint32_t from) const;

  static constexpr int kPacked = 4;
  KeyAutomaton::DenseStepper stepper_;
  std::vector<std::uint64_t> packed_;      // per state: the first kPacked entries of its chain
  std::vector<std::uint8_t> longChain_;    // per state: it has more
  std::vector<std::uint32_t> chainStart_;  // per state with a long chain, in ids_
  std::vector<std::uint16_t> ids_;         // the long chains, sorted, each ended by kEnd
  std::vector<std::uint32_t> keyLength_;   // per entry
  std::vector<std::uint32_t> replacementStart_;  // per entry, in replacements_; one more at the end
  std::string replacements_;
  // Per replacement byte, the cell that writing the replacement from the
  // start state makes, its next entry counted after the replacement's own
  // entry; kCopyCells spare at the end.
  std::vector<Cell> written_;
};

}  // namespace qem

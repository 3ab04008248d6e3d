#pragma once
// A multi-pattern automaton (Aho-Corasick) over the upper-cased dictionary
// keys. One pass over a text tells which keys occur in it as byte strings,
// overlapping occurrences included, whatever the number of keys.
//
// The automaton is a complete DFA over byte classes: every byte that occurs in
// some key has a class of its own, all other bytes share class 0, which always
// leads back to the start. That keeps the table small for large dictionaries
// (states x distinct key bytes) while a step stays one table look-up.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qem {

class KeyAutomaton {
 public:
  // A byte's class: 0 when the byte occurs in no pattern, else 1 to 256
  // (keys may hold every byte value, so one byte cannot hold a class).
  using ByteClass = std::uint16_t;

  // `patterns[i]` is reported as i. Empty patterns are left out (they never
  // occur). Equal patterns are all reported, in ascending order.
  explicit KeyAutomaton(const std::vector<std::string_view>& patterns);

  std::size_t stateCount() const { return stateCount_; }
  std::size_t classCount() const { return classCount_; }
  std::size_t longestPattern() const { return longestPattern_; }
  std::size_t memoryBytes() const;

  // Per-scan scratch that lets a scan report each matching state once.
  // One per thread; reusable across scans.
  class Marks {
   public:
    void prepare(std::size_t states);
    bool markOnce(std::uint32_t state);  // true the first time in this scan
    void nextScan() { ++generation_; }

   private:
    std::vector<std::uint32_t> seen_;
    std::uint32_t generation_ = 1;
  };

  // Calls onPattern(id) for the patterns occurring in `text`. A pattern may be
  // reported more than once when equal-ended states recur; each matching state
  // is expanded at most once per scan (the marks are advanced here).
  // `foldedClasses` selects the class table that maps each byte through
  // `fold` first (see setByteFold), so a text can be scanned without making
  // an upper-cased copy.
  template <class OnPattern>
  void scan(std::string_view text, Marks& marks, OnPattern&& onPattern,
            bool foldedClasses = false) const {
    marks.nextScan();
    const ByteClass* classes = foldedClasses ? foldedClass_ : byteClass_;
    const std::uint32_t* next = next_.data();
    std::uint32_t state = 0;  // row offset of the start state
    for (const char c : text) {
      state = next[(state & kOffsetMask) + classes[static_cast<unsigned char>(c)]];
      if (state & kOutputFlag) report(state & kOffsetMask, marks, onPattern);
    }
  }

  // Calls onMatch(id, start, end) for every occurrence of every pattern,
  // overlapping ones included, in the order of `end` (the offset just past
  // it). Returns false, having stopped, once more than `maxMatches`
  // occurrences were found.
  // `scratch` is reused from scan to scan.
  template <class OnMatch>
  bool scanAll(std::string_view text, OnMatch&& onMatch, bool foldedClasses, std::size_t maxMatches,
               std::vector<std::uint32_t>& scratch) const {
    // First the states that end a pattern, with where they were reached, in a
    // loop without branches (in dense text nearly every byte ends a key);
    // then their patterns.
    const ByteClass* classes = foldedClasses ? foldedClass_ : byteClass_;
    const std::uint32_t* next = next_.data();
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    std::uint32_t* out = scratch.data();
    std::size_t ends = 0;
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      state = next[(state & kOffsetMask) + classes[static_cast<unsigned char>(text[i])]];
      out[2 * ends] = static_cast<std::uint32_t>(i + 1);
      out[2 * ends + 1] = state;
      ends += state >> 31;
    }
    std::size_t matches = 0;
    return expandEnds(out, ends, onMatch, matches, maxMatches);
  }

  // A text is scanned in this many parts side by side, which lets the table
  // look-ups of one overlap those of the others.
  static constexpr std::size_t kScanParts = 4;

  // The pattern-ending states a scan went through, as (end, state) pairs, a
  // run per part (see listEnds).
  struct ListedEnds {
    std::array<const std::uint32_t*, kScanParts> pairs;
    std::array<std::size_t, kScanParts> counts;
  };

  // The first half of scanAll for the unshadowed patterns only (see
  // expandPacked). `starts` are where the parts after the first begin, in
  // order; the byte before each is of class 0, so the scan starts afresh
  // there. The pairs live in `scratch`.
  ListedEnds listEnds(std::string_view text, const std::array<std::size_t, kScanParts - 1>& starts,
                      bool foldedClasses, std::vector<std::uint32_t>& scratch) const {
    const ByteClass* classes = foldedClasses ? foldedClass_ : byteClass_;
    const std::uint32_t* next = next_.data();
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    struct Part {
      std::uint32_t begin;
      std::uint32_t length;
      std::uint32_t* out;
      std::size_t ends;
      std::uint32_t state;
    };
    std::array<Part, kScanParts> parts{};
    for (std::size_t p = 0; p < kScanParts; ++p) {
      const std::size_t begin = p == 0 ? 0 : starts[p - 1];
      const std::size_t end = p + 1 < kScanParts ? starts[p] : text.size();
      parts[p] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin),
                  scratch.data() + 2 * begin, 0, 0};
    }
    auto step = [&](Part& part, std::uint32_t i) {
      part.state = next[(part.state & kOffsetMask) + classes[bytes[part.begin + i]]];
      part.out[2 * part.ends] = part.begin + i + 1;
      part.out[2 * part.ends + 1] = part.state;
      part.ends += (part.state >> kLiveShift) & 1;
    };
    std::uint32_t common = parts[0].length;
    for (const Part& part : parts) common = std::min(common, part.length);
    for (std::uint32_t i = 0; i < common; ++i) {
      step(parts[0], i);
      step(parts[1], i);
      step(parts[2], i);
      step(parts[3], i);
    }
    ListedEnds listed{};
    for (std::size_t p = 0; p < kScanParts; ++p) {
      for (std::uint32_t i = common; i < parts[p].length; ++i) step(parts[p], i);
      listed.pairs[p] = parts[p].out;
      listed.counts[p] = parts[p].ends;
    }
    return listed;
  }

  // Whether expandPacked can be used: at most 65,536 patterns, output chains
  // laid out flat.
  bool canPack() const { return !packedOutputs_.empty(); }
  // Room expandPacked needs in `out` beyond maxMatches.
  static constexpr std::size_t kPackedSlack = 4;

  // Every occurrence of an unshadowed pattern the listed ends of a text under
  // 64 KB hold, as id << 16 | start, in the order of their ends, into `out`.
  // Returns how many, or npos (having stopped) past maxMatches.
  //
  // A pattern is shadowed when one with a smaller id occurs inside it (an
  // equal one included): wherever it occurs, so does that one. Replacing
  // pattern by pattern in id order, left to right without overlap, never
  // takes a shadowed pattern's occurrence in the text as it was: the one
  // inside it, or whatever took its place, was taken first and overlaps it.
  // Leaving them out spares the work of rejecting them one by one.
  std::size_t expandPacked(const ListedEnds& ends, std::uint32_t* out,
                           std::size_t maxMatches) const {
    std::size_t found = 0;
    const std::uint32_t* packed = packedOutputs_.data();
    for (std::size_t part = 0; part < kScanParts; ++part) {
      const std::uint32_t* pairs = ends.pairs[part];
      for (std::size_t e = 0; e < ends.counts[part]; ++e) {
        const std::uint32_t end = pairs[2 * e];
        const std::uint32_t s = (pairs[2 * e + 1] & kOffsetMask) >> rowShift_;
        const std::uint32_t first = packedStart_[s];
        const std::size_t n = packedStart_[s + 1] - first;
        if (found + n > maxMatches) return std::string_view::npos;
        // Most states end one to four keys: copied without a loop.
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

  bool empty() const { return patternIds_.empty(); }
  // The smallest id of the patterns occurring inside pattern `id`, itself
  // included; for an empty pattern, 0xFFFFFFFF.
  std::uint32_t earliestInside(std::uint32_t id) const { return earliestInside_[id]; }
  // Whether pattern `id` is shadowed (see expandPacked).
  bool shadowed(std::uint32_t id) const { return earliestInside_[id] < id; }

  // A byte's class: 0 when it occurs in no pattern.
  ByteClass classOf(unsigned char byte) const { return byteClass_[byte]; }

  // A byte mapping (such as a single-byte code page's upper-casing) applied
  // before the class look-up when scanning with foldedClasses.
  void setByteFold(const std::array<unsigned char, 256>& fold);

 private:
  // A transition's target: its row offset, kOutputFlag when the state ends
  // some pattern (itself or by a suffix), kLiveFlag when one of those is
  // unshadowed.
  static constexpr std::uint32_t kOutputFlag = 0x80000000u;
  static constexpr unsigned kLiveShift = 30;
  static constexpr std::uint32_t kLiveFlag = 0x40000000u;
  static constexpr std::uint32_t kOffsetMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // The patterns of the pattern-ending states a scan listed as (end, state)
  // pairs; false once more than maxMatches occurrences were found.
  template <class OnMatch>
  bool expandEnds(const std::uint32_t* out, std::size_t ends, OnMatch& onMatch,
                  std::size_t& matches, std::size_t maxMatches) const {
    for (std::size_t e = 0; e < ends; ++e) {
      const std::uint32_t end = out[2 * e];
      const std::uint32_t s = (out[2 * e + 1] & kOffsetMask) >> rowShift_;
      if (!flatOutputs_.empty()) {
        const std::uint32_t first = flatStart_[s], last = flatStart_[s + 1];
        matches += last - first;
        if (matches > maxMatches) return false;
        for (std::uint32_t p = first; p < last; ++p) {
          onMatch(flatOutputs_[p].id, end - flatOutputs_[p].length, end);
        }
        continue;
      }
      for (std::uint32_t t = s; t != kNone; t = outputLink_[t]) {
        for (std::uint32_t p = firstPattern_[t]; p < firstPattern_[t + 1]; ++p) {
          if (++matches > maxMatches) return false;
          onMatch(patternIds_[p], end - depth_[t], end);
        }
      }
    }
    return true;
  }

  template <class OnPattern>
  void report(std::uint32_t offset, Marks& marks, OnPattern& onPattern) const {
    // Follow the output chain: this state's own patterns, then those of its
    // nearest suffix states that end a pattern. A state seen before in this
    // scan has had its whole chain reported already.
    std::uint32_t state = offset >> rowShift_;
    while (state != kNone && marks.markOnce(state)) {
      for (std::uint32_t i = firstPattern_[state]; i < firstPattern_[state + 1]; ++i) {
        onPattern(patternIds_[i]);
      }
      state = outputLink_[state];
    }
  }

  std::size_t stateCount_ = 1;
  std::size_t classCount_ = 1;
  unsigned rowShift_ = 0;  // rows are 2^rowShift_ wide, so a row offset gives its state
  std::size_t longestPattern_ = 0;
  ByteClass byteClass_[256] = {};
  ByteClass foldedClass_[256] = {};
  // Row-major transitions, each the flagged row offset of the next state.
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> outputLink_;    // nearest proper suffix state ending a pattern
  std::vector<std::uint32_t> firstPattern_;  // patterns of state s: [first[s], first[s+1])
  std::vector<std::uint32_t> patternIds_;
  std::vector<std::uint32_t> depth_;  // the length of the text a state stands for
  // Each state's whole output chain laid out flat, when that stays small.
  struct Output {
    std::uint32_t id;
    std::uint32_t length;
  };
  std::vector<std::uint32_t> flatStart_;
  std::vector<Output> flatOutputs_;
  // The unshadowed ones of the same, each as (id << 16) - length, so adding
  // an end gives id << 16 | start; kPackedSlack more at the end.
  std::vector<std::uint32_t> packedStart_;
  std::vector<std::uint32_t> packedOutputs_;
  std::vector<std::uint32_t> earliestInside_;  // per pattern id
};

}  // namespace qem

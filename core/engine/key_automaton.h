#pragma once
// A multi-pattern automaton (Aho-Corasick) over the upper-cased dictionary
// keys. One pass over a text tells which keys occur in it as byte strings,
// overlapping occurrences included, whatever the number of keys.
//
// Transitions are over byte classes: every byte that occurs in some key has a
// class of its own, all other bytes share class 0, which always leads back
// to the start. The form of the table is chosen by its size:
// - dense: a complete row of next states per state, one look-up per byte,
//   while states x padded classes x 4 bytes stays within kDenseBudget;
// - compact, beyond that: complete rows only for the shallowest states (as
//   many as kShallowBudget holds; a scan spends most of its steps there), the
//   deeper states keep their trie edges sorted by class and a failure link.
//   A step there looks up the edge and otherwise follows the failure links to
//   the first state with a row.
// States are numbered breadth first, so the shallow states come first.
//
// With very few keys a scan steps only through the bytes around the rarest
// byte of each key, which a literal search finds (see literal_search.h).
//
// The automaton keeps its build, its step and its outputs; search drivers
// over it live with their users (BlockScan for the block converter,
// SegmentCascade's stepping through a segment's cells).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/literal_search.h"

namespace qem {

class KeyAutomaton {
 public:
  // A byte's class: 0 when the byte occurs in no pattern, else 1 to 256
  // (keys may hold every byte value, so one byte cannot hold a class).
  using ByteClass = std::uint16_t;

  // The whole table stays dense up to this many bytes.
  static constexpr std::size_t kDenseBudget = std::size_t{16} << 20;
  // Beyond, the rows of the shallow states take up to this many bytes.
  static constexpr std::size_t kShallowBudget = std::size_t{4} << 20;

  // `patterns[i]` is reported as i. Empty patterns are left out (they never
  // occur). Equal patterns are all reported, in ascending order. The budgets
  // are there for the tests; the defaults are what the engine uses.
  explicit KeyAutomaton(const std::vector<std::string_view>& patterns,
                        std::size_t denseBudget = kDenseBudget,
                        std::size_t shallowBudget = kShallowBudget);

  std::size_t stateCount() const { return stateCount_; }
  // States with a complete row: all of them in the dense form.
  std::size_t rowCount() const { return rowCount_; }
  bool compact() const { return rowCount_ < stateCount_; }
  // Bytes of one row: the classes padded to a power of two, 4 bytes each.
  std::size_t rowBytes() const { return (std::size_t{1} << rowShift_) * sizeof(std::uint32_t); }
  std::size_t longestPattern() const { return longestPattern_; }

  // How many marks a scan may set (see Marks): one per state with an
  // output chain laid out flat, else one per state.
  std::size_t markCount() const { return flatStart_.empty() ? stateCount_ : flatIds_.size(); }

  // Per-scan scratch that lets a scan report each matching state once.
  // One per thread; reusable across scans; grows when a scan needs more
  // than prepared.
  class Marks {
   public:
    void prepare(std::size_t marks);
    bool markOnce(std::uint32_t mark);  // true the first time in this scan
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
    forEachState(text, foldedClasses, [&](std::size_t, std::uint32_t state) {
      if (state & kOutputFlag) report(stateOf(state), marks, onPattern);
    });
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
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    std::uint32_t* out = scratch.data();
    const std::size_t ends = listStates(text, foldedClasses, kOutputShift, out);
    if (tooManyMatches(out, ends, maxMatches)) return false;
    return expandEnds(out, ends, onMatch, maxMatches);
  }

  // scanAll, or, when the occurrences are more than `maxMatches`, scan:
  // onPattern(id) for the patterns that occur (having called onMatch for
  // none or some), from the same pass over the text. True when listed.
  template <class OnMatch, class OnPattern>
  bool scanAllOrOccurring(std::string_view text, OnMatch&& onMatch, OnPattern&& onPattern,
                          Marks& marks, bool foldedClasses, std::size_t maxMatches,
                          std::vector<std::uint32_t>& scratch) const {
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    std::uint32_t* out = scratch.data();
    const std::size_t ends = listStates(text, foldedClasses, kOutputShift, out);
    if (!tooManyMatches(out, ends, maxMatches) && expandEnds(out, ends, onMatch, maxMatches)) {
      return true;
    }
    marks.nextScan();
    std::uint32_t previous = kStart;  // a state met again right after itself was reported
    for (std::size_t e = 0; e < ends; ++e) {
      const std::uint32_t state = out[2 * e + 1];
      if (state != previous) report(stateOf(state), marks, onPattern);
      previous = state;
    }
    return false;
  }

  // The stepping interface the search drivers use. A state's value is
  // what the scan loops carry; kStartValue is the state before any byte.
  static constexpr std::uint32_t kStartValue = 0;
  // The value's bit that tells an unshadowed pattern ends there (see
  // shadowed), and the one that tells some pattern does.
  static constexpr unsigned kLiveShift = 30;
  static constexpr unsigned kOutputShift = 31;
  // The class table a scan reads bytes through (see setByteFold).
  const ByteClass* classes(bool foldedClasses) const {
    return foldedClasses ? foldedClass_ : byteClass_;
  }
  // Whether a scan with these classes looks for rare bytes first and steps
  // only around them (see literal_search.h).
  bool literalSearch(bool foldedClasses) const { return needles(foldedClasses).count != 0; }
  // The state's number (0 to stateCount() - 1) of a value.
  std::uint32_t stateOf(std::uint32_t value) const {
    const std::uint32_t offset = value & kOffsetMask;
    return (value & kSparseFlag) ? offset : offset >> rowShift_;
  }
  // Runs scanner(step) with step(value, class) -> value, the transition of
  // this automaton's form, so that each form has its own loop.
  template <class Scanner>
  void withStep(Scanner&& scanner) const {
    if (compact()) {
      scanner([this](std::uint32_t value, ByteClass c) { return compactStep(value, c); });
    } else {
      const std::uint32_t* next = next_.data();
      scanner([next](std::uint32_t value, ByteClass c) { return next[(value & kOffsetMask) + c]; });
    }
  }
  // Calls onState(i, value) with the state reached after each byte i a scan
  // of `text` steps through (around the needles with a literal search,
  // starting afresh after each gap), in the loop of this automaton's form.
  template <class OnState>
  void forEachState(std::string_view text, bool foldedClasses, OnState&& onState) const {
    const ByteClass* classes = this->classes(foldedClasses);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    withStep([&](auto step) {
      std::uint32_t state = kStartValue;
      forEachPosition(
          text, foldedClasses, [&] { state = kStartValue; },
          [&](std::size_t i) {
            state = step(state, classes[bytes[i]]);
            onState(i, state);
          });
    });
  }

  // The outputs: patterns by id, their lengths, and whether each state's
  // output chain is laid out flat (else the chains stay linked).
  std::size_t patternCount() const { return patternLength_.size(); }
  std::uint32_t patternLength(std::uint32_t id) const { return patternLength_[id]; }
  bool flatOutputs() const { return !flatStart_.empty(); }

  // One byte at a time through the dense form (only when !compact()), for a
  // converter that keeps the state after every byte of a short text and
  // steps again only through what changed. Values are what the scan loops
  // carry; kStartValue is the state before any byte.
  class DenseStepper {
   public:
    static constexpr std::uint32_t kStartValue = 0;  // kStart
    std::uint32_t step(std::uint32_t value, unsigned char byte) const {
      return next_[(value & kOffsetMask) + classes_[byte]];
    }
    // Whether some pattern ends where the scan reached `value`.
    static bool endsPattern(std::uint32_t value) { return (value & kOutputFlag) != 0; }
    // The state's number (0 to stateCount() - 1).
    std::uint32_t stateOf(std::uint32_t value) const { return (value & kOffsetMask) >> rowShift_; }

   private:
    friend class KeyAutomaton;
    const std::uint32_t* next_ = nullptr;   // the rows, which stay where they are when moved
    std::array<ByteClass, 256> classes_{};  // a copy: the automaton may move
    unsigned rowShift_ = 0;
  };
  // `foldedClasses` as for scan. Valid as long as the automaton lives.
  DenseStepper denseStepper(bool foldedClasses) const {
    DenseStepper stepper;
    stepper.next_ = next_.data();
    const ByteClass* classes = foldedClasses ? foldedClass_ : byteClass_;
    std::copy(classes, classes + 256, stepper.classes_.begin());
    stepper.rowShift_ = rowShift_;
    return stepper;
  }
  // Calls onPattern(id) for each pattern that ends where a scan reaches
  // state number `state` (its own and those of its suffixes), each once.
  template <class OnPattern>
  void forEachPatternEndingAt(std::uint32_t state, OnPattern&& onPattern) const {
    if (!flatStart_.empty()) {
      for (std::uint32_t p = flatStart_[state]; p < flatStart_[state + 1]; ++p)
        onPattern(flatIds_[p]);
      return;
    }
    for (std::uint32_t t = state; t != kNone; t = outputLink_[t]) {
      for (std::uint32_t p = firstPattern_[t]; p < firstPattern_[t + 1]; ++p)
        onPattern(patternIds_[p]);
    }
  }
  // A byte's class when scanning with foldedClasses: 0 when its folded form
  // occurs in no pattern.
  ByteClass foldedClassOf(unsigned char byte) const { return foldedClass_[byte]; }

  bool empty() const { return endingStates_ == 0; }
  // The smallest id of the patterns occurring inside pattern `id`, itself
  // included; for an empty pattern, 0xFFFFFFFF.
  std::uint32_t earliestInside(std::uint32_t id) const { return earliestInside_[id]; }
  // Whether pattern `id` is shadowed: a pattern with a smaller id occurs
  // inside it (see block_scan.h).
  bool shadowed(std::uint32_t id) const { return earliestInside_[id] < id; }

  // A byte's class: 0 when it occurs in no pattern.
  ByteClass classOf(unsigned char byte) const { return byteClass_[byte]; }

  // A byte mapping (such as a single-byte code page's upper-casing) applied
  // before the class look-up when scanning with foldedClasses.
  void setByteFold(const std::array<unsigned char, 256>& fold);

 private:
  // A state's value, what transitions lead to: for a state with a row, its
  // row offset; for the others (compact form), kSparseFlag and its number.
  // kOutputFlag when the state ends some pattern (itself or by a suffix),
  // kLiveFlag when one of those is unshadowed.
  static constexpr std::uint32_t kOutputFlag = 0x80000000u;
  static constexpr std::uint32_t kLiveFlag = 0x40000000u;
  static constexpr std::uint32_t kSparseFlag = 0x20000000u;
  static constexpr std::uint32_t kOffsetMask = 0x1FFFFFFFu;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint32_t kStart = 0;  // the start state's value: row 0, no flags
  static_assert(DenseStepper::kStartValue == kStart, "a stepper starts where a scan does");
  static_assert(kOutputFlag >> 31 == 1, "scanAll counts ends by the top bit");
  static_assert(kLiveFlag >> kLiveShift == 1, "a block scan counts ends by the live bit");
  static_assert(kOutputFlag >> kOutputShift == 1, "the output bit is the value's top bit");
  static_assert(kStartValue == kStart, "the start state's value");
  static_assert((kOutputFlag | kLiveFlag | kSparseFlag) == ~kOffsetMask,
                "flags apart from offsets");

  // Per state (the compact form): its class in the low bits, and flags.
  using Edge = std::uint16_t;
  static constexpr Edge kEdgeClass = 0x1FF;
  static constexpr Edge kEdgeEnds = 0x2000;    // a pattern ends here
  static constexpr Edge kEdgeLive = 0x4000;    // kLiveFlag
  static constexpr Edge kEdgeOutput = 0x8000;  // kOutputFlag
  static_assert(std::uint32_t{kEdgeLive | kEdgeOutput} << 16 == (kLiveFlag | kOutputFlag),
                "an edge's flags shift into a value's");
  static_assert(kEdgeClass >= 256 && (kEdgeClass & kEdgeEnds) == 0, "every class fits an edge");

  struct Trie;
  struct Links;
  void assignClasses(const std::vector<std::string_view>& patterns);
  Trie buildTrie(const std::vector<std::string_view>& patterns);
  void chooseForm(std::size_t denseBudget, std::size_t shallowBudget);
  Links linkFailures(const Trie& trie);
  void layOutOutputs(const Trie& trie, Links& links);
  void chooseLiteralSearch(const std::vector<std::string_view>& patterns);

  std::uint32_t valueOf(std::uint32_t state) const {
    const std::uint32_t flags = static_cast<std::uint32_t>(edge_[state] & (kEdgeLive | kEdgeOutput))
                                << 16;
    return (state < rowCount_ ? state << rowShift_ : (state | kSparseFlag)) | flags;
  }
  // The child of `state` by class `c`, or kNone.
  std::uint32_t childOf(std::uint32_t state, ByteClass c) const {
    std::uint32_t first = nodes_[state].firstChild;
    std::uint32_t last = nodes_[state + 1].firstChild;
    while (last - first > 8) {  // many children: halve the range first
      const std::uint32_t middle = first + (last - first) / 2;
      if ((edge_[middle] & kEdgeClass) <= c) {
        first = middle;
      } else {
        last = middle;
      }
    }
    for (std::uint32_t t = first; t < last; ++t) {
      const unsigned label = edge_[t] & kEdgeClass;
      if (label == c) return t;
      if (label > c) break;
    }
    return kNone;
  }
  const Needles& needles(bool folded) const { return folded ? foldedNeedles_ : plainNeedles_; }
  // Calls visit(i) for every position of `text` a scan must step through,
  // in order; restart() where it skipped some, since the scan starts afresh
  // there.
  template <class Restart, class Visit>
  void forEachPosition(std::string_view text, bool folded, Restart&& restart, Visit&& visit) const {
    const Needles& search = needles(folded);
    if (search.count == 0) {
      for (std::size_t i = 0; i < text.size(); ++i) visit(i);
      return;
    }
    VisitAroundNeedles(text, search, longestPattern_, restart, visit);
  }

  // Lists (end, state value) into `out` for the states a scan of `text`
  // reaches that have the flag bit `flagShift` set, in a loop without
  // branches; returns how many.
  std::size_t listStates(std::string_view text, bool foldedClasses, unsigned flagShift,
                         std::uint32_t* out) const {
    std::size_t ends = 0;
    forEachState(text, foldedClasses, [&](std::size_t i, std::uint32_t state) {
      out[2 * ends] = static_cast<std::uint32_t>(i + 1);
      out[2 * ends + 1] = state;
      ends += (state >> flagShift) & 1;
    });
    return ends;
  }

  // One transition of the compact form.
  std::uint32_t compactStep(std::uint32_t value, ByteClass c) const {
    while (value & kSparseFlag) {
      const std::uint32_t state = value & kOffsetMask;
      const std::uint32_t child = childOf(state, c);
      if (child != kNone) return valueOf(child);
      value = nodes_[state].failure;
    }
    return next_[(value & kOffsetMask) + c];
  }
  // Whether the listed ends hold more than maxMatches occurrences, told by
  // the chains' lengths before any is expanded (flat chains; nested keys
  // make many), so a caller that falls back pays no listing. Counted only
  // when the longest chain could pass the bound.
  bool tooManyMatches(const std::uint32_t* out, std::size_t ends, std::size_t maxMatches) const {
    if (flatStart_.empty() || ends * longestChain_ <= maxMatches) return false;
    std::size_t matches = 0;
    for (std::size_t e = 0; e < ends; ++e) {
      const std::uint32_t s = stateOf(out[2 * e + 1]);
      matches += flatStart_[s + 1] - flatStart_[s];
    }
    return matches > maxMatches;
  }

  // The patterns of the pattern-ending states a scan listed as (end, state
  // value) pairs; false once more than maxMatches occurrences were found.
  template <class OnMatch>
  bool expandEnds(const std::uint32_t* out, std::size_t ends, OnMatch& onMatch,
                  std::size_t maxMatches) const {
    std::size_t matches = 0;
    for (std::size_t e = 0; e < ends; ++e) {
      const std::uint32_t end = out[2 * e];
      const std::uint32_t s = stateOf(out[2 * e + 1]);
      if (!flatStart_.empty()) {
        const std::uint32_t first = flatStart_[s], last = flatStart_[s + 1];
        matches += last - first;
        if (matches > maxMatches) return false;
        for (std::uint32_t p = first; p < last; ++p) {
          const std::uint32_t id = flatIds_[p];
          onMatch(id, end - patternLength_[id], end);
        }
        continue;
      }
      for (std::uint32_t t = s; t != kNone; t = outputLink_[t]) {
        for (std::uint32_t p = firstPattern_[t]; p < firstPattern_[t + 1]; ++p) {
          if (++matches > maxMatches) return false;
          const std::uint32_t id = patternIds_[p];
          onMatch(id, end - patternLength_[id], end);
        }
      }
    }
    return true;
  }

  template <class OnPattern>
  void report(std::uint32_t state, Marks& marks, OnPattern& onPattern) const {
    if (!flatStart_.empty()) {
      // Marked by where its chain starts: distinct for distinct states, and
      // fewer than the states when most end no key. A state's flat chain is
      // its own patterns, then its nearest suffix state's chain: only the
      // own ones are reported, and the suffix state's unless seen already,
      // so nested keys ("a", "aa", "aaa"...) cost one report each.
      while (state != kNone && marks.markOnce(flatStart_[state])) {
        const std::uint32_t link = outputLink_[state];
        const std::uint32_t inherited = link == kNone ? 0 : flatStart_[link + 1] - flatStart_[link];
        const std::uint32_t ownEnd = flatStart_[state + 1] - inherited;
        for (std::uint32_t p = flatStart_[state]; p < ownEnd; ++p) onPattern(flatIds_[p]);
        state = link;
      }
      return;
    }
    // Follow the output chain: this state's own patterns, then those of its
    // nearest suffix states that end a pattern. A state seen before in this
    // scan has had its whole chain reported already.
    while (state != kNone && marks.markOnce(state)) {
      for (std::uint32_t i = firstPattern_[state]; i < firstPattern_[state + 1]; ++i) {
        onPattern(patternIds_[i]);
      }
      state = outputLink_[state];
    }
  }

  std::size_t stateCount_ = 1;
  std::size_t rowCount_ = 1;
  std::size_t classCount_ = 1;
  unsigned rowShift_ = 0;  // rows are 2^rowShift_ wide, so a row offset gives its state
  std::size_t longestPattern_ = 0;
  std::size_t endingStates_ = 0;
  ByteClass byteClass_[256] = {};
  ByteClass foldedClass_[256] = {};
  // Rows of the first rowCount_ states, each entry the value of the next state.
  std::vector<std::uint32_t> next_;
  // The compact form's trie: the children of state s are the states
  // [nodes_[s].firstChild, nodes_[s + 1].firstChild), in the order of their
  // classes; each state's failure state's value beside (one cache line for
  // a step that fails), its edge apart.
  struct Node {
    std::uint32_t firstChild;
    std::uint32_t failure;
  };
  std::vector<Node> nodes_;  // one more than the states
  std::vector<Edge> edge_;
  std::vector<std::uint32_t> patternLength_;  // per pattern id
  // Each state's whole output chain laid out flat, when that stays small...
  std::vector<std::uint32_t> flatStart_;
  std::vector<std::uint32_t> flatIds_;
  std::size_t longestChain_ = 0;  // of the flat chains
  // ...else the chains: patterns of state s are [first[s], first[s+1]), then
  // those of outputLink_[s], the nearest proper suffix state ending one
  // (kept in both layouts: a scan reports a chain once per state).
  std::vector<std::uint32_t> outputLink_;
  std::vector<std::uint32_t> firstPattern_;
  std::vector<std::uint32_t> patternIds_;
  std::vector<std::uint32_t> earliestInside_;  // per pattern id
  // The literal search for few keys: the keys, and what to look for with and
  // without the byte fold.
  static constexpr std::size_t kLiteralKeys = Needles::kMostNeedles;
  std::vector<std::string> literalKeys_;
  Needles plainNeedles_;
  Needles foldedNeedles_;
};

}  // namespace qem

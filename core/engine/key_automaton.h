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
    const std::size_t ends = listStates(text, foldedClasses, 31, out);
    return expandEnds(out, ends, onMatch, maxMatches);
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
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (needles(foldedClasses).count != 0) {  // a literal search: all in the first part
      ListedEnds listed{};
      std::uint32_t* out = scratch.data();
      const std::size_t ends = listStates(text, foldedClasses, kLiveShift, out);
      listed.pairs.fill(out);
      listed.counts[0] = ends;
      return listed;
    }
    std::array<ScanPart, kScanParts> parts = partsOf(text, starts, scratch);
    withStep([&](auto next) {
      auto step = [&](ScanPart& part, std::uint32_t i) {
        part.state = next(part.state, classes[bytes[part.at + i]]);
        part.out[2 * part.ends] = part.at + i + 1;
        part.out[2 * part.ends + 1] = part.state;
        part.ends += (part.state >> kLiveShift) & 1;
      };
      std::uint32_t common = parts[0].end - parts[0].at;
      for (const ScanPart& part : parts) common = std::min(common, part.end - part.at);
      static_assert(kScanParts == 4, "the loop below steps every part");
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
    return listedOf(parts);
  }

  // listEnds for a text read by characters of one or two bytes, one step per
  // character: steps[b << 8 | next] is the class of the character that
  // begins with byte b followed by byte `next`, times two, plus one when the
  // character takes both. The last byte of each part is read as a character
  // by itself, of class alone[b]. Ends are byte offsets.
  ListedEnds listCharacterEnds(std::string_view text,
                               const std::array<std::size_t, kScanParts - 1>& starts,
                               const std::uint16_t* steps, const ByteClass* alone,
                               std::vector<std::uint32_t>& scratch) const {
    if (scratch.size() < 2 * text.size()) scratch.resize(2 * text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::array<ScanPart, kScanParts> parts = partsOf(text, starts, scratch);
    withStep([&](auto next) {
      auto record = [&](ScanPart& part) {
        part.out[2 * part.ends] = part.at;
        part.out[2 * part.ends + 1] = part.state;
        part.ends += (part.state >> kLiveShift) & 1;
      };
      // While the part has a byte after this one to read.
      auto step = [&](ScanPart& part) {
        const unsigned stepped = steps[bytes[part.at] << 8 | bytes[part.at + 1]];
        part.at += 1 + (stepped & 1u);
        part.state = next(part.state, static_cast<ByteClass>(stepped >> 1));
        record(part);
      };
      // The parts side by side as locals: in the array the compiler would
      // load them again after every store of a listed end.
      static_assert(kScanParts == 4, "the loop below steps every part");
      ScanPart a = parts[0], b = parts[1], c = parts[2], d = parts[3];
      while (a.at + 1 < a.end && b.at + 1 < b.end && c.at + 1 < c.end && d.at + 1 < d.end) {
        step(a);
        step(b);
        step(c);
        step(d);
      }
      parts = {a, b, c, d};
      for (ScanPart& part : parts) {
        while (part.at + 1 < part.end) step(part);
        if (part.at + 1 == part.end) {
          part.state = next(part.state, alone[bytes[part.at]]);
          ++part.at;
          record(part);
        }
      }
    });
    return listedOf(parts);
  }

  // For a scan by characters: the bytes each pattern's occurrences span in
  // the text, in place of the pattern's own length, for the starts the
  // scans give.
  void setSpans(const std::vector<std::uint32_t>& spans);
  // Whether scans look for rare bytes first (see literal_search.h), which a
  // scan by characters does not do.
  bool literalSearch() const { return plainNeedles_.count != 0; }

  // One part of a scan in parts: where it is (the byte scan counts from its
  // start instead), where it ends, and what it listed.
  struct ScanPart {
    std::uint32_t at;
    std::uint32_t end;
    std::uint32_t* out;
    std::size_t ends;
    std::uint32_t state;
  };
  static std::array<ScanPart, kScanParts> partsOf(
      std::string_view text, const std::array<std::size_t, kScanParts - 1>& starts,
      std::vector<std::uint32_t>& scratch) {
    std::array<ScanPart, kScanParts> parts{};
    for (std::size_t p = 0; p < kScanParts; ++p) {
      const std::size_t begin = p == 0 ? 0 : starts[p - 1];
      const std::size_t end = p + 1 < kScanParts ? starts[p] : text.size();
      parts[p] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
                  scratch.data() + 2 * begin, 0, kStart};
    }
    return parts;
  }
  static ListedEnds listedOf(const std::array<ScanPart, kScanParts>& parts) {
    ListedEnds listed{};
    for (std::size_t p = 0; p < kScanParts; ++p) {
      listed.pairs[p] = parts[p].out;
      listed.counts[p] = parts[p].ends;
    }
    return listed;
  }

  // Whether expandPacked can be used: at most kPackedPatterns patterns,
  // output chains laid out flat.
  static constexpr std::size_t kPackedPatterns = 0x10000;
  bool canPack() const { return !packedOutputs_.empty(); }
  // Room expandPacked needs in `out` beyond maxMatches: it copies four at a
  // time.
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
        const std::uint32_t s = stateOf(pairs[2 * e + 1]);
        const std::uint32_t first = packedStart_[s];
        const std::size_t n = packedStart_[s + 1] - first;
        if (found + n > maxMatches) return std::string_view::npos;
        // Most states end one to four keys: copied without a loop.
        static_assert(kPackedSlack >= 4, "four are copied whatever the count");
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
  // Whether pattern `id` is shadowed (see expandPacked).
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
  static constexpr unsigned kLiveShift = 30;
  static constexpr std::uint32_t kLiveFlag = 0x40000000u;
  static constexpr std::uint32_t kSparseFlag = 0x20000000u;
  static constexpr std::uint32_t kOffsetMask = 0x1FFFFFFFu;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint32_t kStart = 0;  // the start state's value: row 0, no flags
  static_assert(DenseStepper::kStartValue == kStart, "a stepper starts where a scan does");
  static_assert(kOutputFlag >> 31 == 1, "scanAll counts ends by the top bit");
  static_assert(kLiveFlag >> kLiveShift == 1, "listEnds counts ends by the live bit");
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
  void packOutputs();
  void chooseLiteralSearch(const std::vector<std::string_view>& patterns);

  std::uint32_t valueOf(std::uint32_t state) const {
    const std::uint32_t flags = static_cast<std::uint32_t>(edge_[state] & (kEdgeLive | kEdgeOutput))
                                << 16;
    return (state < rowCount_ ? state << rowShift_ : (state | kSparseFlag)) | flags;
  }
  std::uint32_t stateOf(std::uint32_t value) const {
    const std::uint32_t offset = value & kOffsetMask;
    return (value & kSparseFlag) ? offset : offset >> rowShift_;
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

  // Calls onState(i, value) with the state reached after each byte i a scan
  // of `text` steps through, in the loop of this automaton's form.
  template <class OnState>
  void forEachState(std::string_view text, bool foldedClasses, OnState&& onState) const {
    const ByteClass* classes = foldedClasses ? foldedClass_ : byteClass_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    withStep([&](auto step) {
      std::uint32_t state = kStart;
      forEachPosition(
          text, foldedClasses, [&] { state = kStart; },
          [&](std::size_t i) {
            state = step(state, classes[bytes[i]]);
            onState(i, state);
          });
    });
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
  // Runs scanner(step) with the step of this automaton's form, so that each
  // form has its own loop.
  template <class Scanner>
  void withStep(Scanner&& scanner) const {
    if (compact()) {
      scanner([this](std::uint32_t value, ByteClass c) { return compactStep(value, c); });
    } else {
      const std::uint32_t* next = next_.data();
      scanner([next](std::uint32_t value, ByteClass c) { return next[(value & kOffsetMask) + c]; });
    }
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
      // fewer than the states when most end no key.
      if (!marks.markOnce(flatStart_[state])) return;
      for (std::uint32_t p = flatStart_[state]; p < flatStart_[state + 1]; ++p) {
        onPattern(flatIds_[p]);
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
  // ...else the chains: patterns of state s are [first[s], first[s+1]), then
  // those of outputLink_[s], the nearest proper suffix state ending one.
  std::vector<std::uint32_t> outputLink_;
  std::vector<std::uint32_t> firstPattern_;
  std::vector<std::uint32_t> patternIds_;
  // The unshadowed ones of the flat chains, each as (id << 16) - length, so
  // adding an end gives id << 16 | start; kPackedSlack more at the end.
  std::vector<std::uint32_t> packedStart_;
  std::vector<std::uint32_t> packedOutputs_;
  std::vector<std::uint32_t> earliestInside_;  // per pattern id
  // The literal search for few keys: the keys, and what to look for with and
  // without the byte fold.
  static constexpr std::size_t kLiteralKeys = Needles::kMostNeedles;
  std::vector<std::string> literalKeys_;
  Needles plainNeedles_;
  Needles foldedNeedles_;
};

}  // namespace qem

#include "core/engine/key_automaton.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "platform/memory.h"

namespace qem {

void KeyAutomaton::Marks::prepare(std::size_t marks) {
  if (seen_.size() < marks) seen_.resize(marks, 0);
}

bool KeyAutomaton::Marks::markOnce(std::uint32_t mark) {
  if (generation_ == 0) {  // the counter wrapped: forget every old mark
    std::fill(seen_.begin(), seen_.end(), 0);
    generation_ = 1;
  }
  if (mark >= seen_.size()) seen_.resize(std::max<std::size_t>(mark + 1, 2 * seen_.size()), 0);
  if (seen_[mark] == generation_) return false;
  seen_[mark] = generation_;
  return true;
}

// The trie of the patterns, states numbered breadth first.
struct KeyAutomaton::Trie {
  // States of depth d: [levelStart[d], levelStart[d + 1]).
  std::vector<std::uint32_t> levelStart;
  // (state, pattern id) for every non-empty pattern, by state, ids ascending.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
};

// What the breadth-first pass leaves for laying out the outputs.
struct KeyAutomaton::Links {
  // Per state, side by side (the pass reads both of the failure state): the
  // nearest proper suffix state that ends a pattern, and the smallest id in
  // the state's output chain.
  struct Chain {
    std::uint32_t outputLink;
    std::uint32_t smallestId;
  };
  std::vector<Chain> chains;
};

namespace {

[[noreturn]] void ThrowTooLarge() {
  throw std::length_error("dictionary too large for the key automaton");
}

// Output chains are laid out flat up to this many entries; keys that nest
// deeply ("a", "aa", "aaa", ...) would make the copy large.
constexpr std::size_t kFlatLimit = std::size_t{1} << 22;

}  // namespace

KeyAutomaton::KeyAutomaton(const std::vector<std::string_view>& patterns, std::size_t denseBudget,
                           std::size_t shallowBudget) {
  assignClasses(patterns);
  const Trie trie = buildTrie(patterns);
  chooseForm(denseBudget, shallowBudget);
  Links links = linkFailures(trie);
  layOutOutputs(trie, links);
  chooseLiteralSearch(patterns);
  if (!compact()) {  // the rows hold everything a scan needs
    nodes_ = {};
    edge_ = {};
  }
}

// Byte classes: one per byte value that occurs in a pattern, in byte order,
// 0 for the rest.
void KeyAutomaton::assignClasses(const std::vector<std::string_view>& patterns) {
  bool used[256] = {};
  for (const std::string_view pattern : patterns) {
    for (const char c : pattern) used[static_cast<unsigned char>(c)] = true;
    longestPattern_ = std::max(longestPattern_, pattern.size());
  }
  static_assert(std::numeric_limits<ByteClass>::max() >= 256, "a class for every byte value");
  ByteClass classes = 1;
  for (int b = 0; b < 256; ++b) {
    if (used[b]) byteClass_[b] = classes++;
  }
  classCount_ = classes;
  std::copy(std::begin(byteClass_), std::end(byteClass_), std::begin(foldedClass_));
  while ((std::size_t{1} << rowShift_) < classCount_) ++rowShift_;
}

// The trie, level by level over the patterns in byte order: the states of a
// level then come in the order of their paths, so the children of a state
// are consecutive and sorted by class (classes follow byte order), and the
// shallow states, which a scan visits most, lie together.
KeyAutomaton::Trie KeyAutomaton::buildTrie(const std::vector<std::string_view>& patterns) {
  Trie trie;
  patternLength_.resize(patterns.size());
  // The non-empty patterns in byte order (ties by id), sorted by their first
  // eight bytes and compared in full only where those are equal.
  struct Sorted {
    std::uint64_t head;
    std::uint32_t id;
  };
  std::vector<Sorted> order;
  order.reserve(patterns.size());
  std::size_t totalLength = 0;
  for (std::uint32_t id = 0; id < patterns.size(); ++id) {
    const std::string_view pattern = patterns[id];
    patternLength_[id] = static_cast<std::uint32_t>(pattern.size());
    totalLength += pattern.size();
    if (pattern.empty()) continue;
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      head = head << 8 | (i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : 0u);
    }
    order.push_back({head, id});
  }
  if (totalLength > kOffsetMask) ThrowTooLarge();  // offsets into the copy below stay 32-bit
  std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
    if (a.head != b.head) return a.head < b.head;
    const int byBytes = patterns[a.id].compare(patterns[b.id]);  // bytes as unsigned
    return byBytes != 0 ? byBytes < 0 : a.id < b.id;
  });
  // Their bytes copied together in that order, so that each level's pass
  // reads them in sequence.
  std::string bytes;
  bytes.reserve(totalLength);
  std::vector<std::uint32_t> active;  // ids of the patterns longer than the depth, in byte order
  std::vector<std::uint32_t> at;      // where each active pattern's bytes begin
  active.reserve(order.size());
  at.reserve(order.size());
  for (const Sorted& sorted : order) {
    active.push_back(sorted.id);
    at.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes += patterns[sorted.id];
  }
  order = {};
  std::vector<std::uint32_t> reached(active.size(), 0);  // each active pattern's state
  // At most one state per pattern byte; reserved pages cost nothing until used.
  edge_.reserve(totalLength + 1);
  nodes_.reserve(totalLength + 2);
  // Children counted per parent first; then they become their offsets.
  nodes_.assign(2, Node{0, kStart});
  edge_.assign(1, 0);
  trie.levelStart = {0, 1};
  for (std::size_t depth = 0; !active.empty(); ++depth) {
    std::uint32_t previousParent = kNone;
    ByteClass previousClass = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < active.size(); ++i) {
      const std::uint32_t id = active[i];
      const std::uint32_t parent = reached[i];
      const ByteClass c = byteClass_[static_cast<unsigned char>(bytes[at[i] + depth])];
      if (parent != previousParent || c != previousClass) {
        if (edge_.size() >= kOffsetMask) ThrowTooLarge();
        edge_.push_back(c);
        nodes_.push_back(Node{0, kStart});
        ++nodes_[parent + 1].firstChild;
        previousParent = parent;
        previousClass = c;
      }
      const auto state = static_cast<std::uint32_t>(edge_.size() - 1);
      if (depth + 1 == patternLength_[id]) {
        trie.ends.emplace_back(state, id);
        if (edge_[state] & kEdgeEnds) continue;
        edge_[state] |= kEdgeEnds;
        ++endingStates_;
        continue;
      }
      active[kept] = id;
      at[kept] = at[i];
      reached[kept++] = state;
    }
    active.resize(kept);
    at.resize(kept);
    reached.resize(kept);
    trie.levelStart.push_back(static_cast<std::uint32_t>(edge_.size()));
  }
  trie.levelStart.push_back(static_cast<std::uint32_t>(edge_.size()));  // an empty last level
  stateCount_ = edge_.size();
  // Counts to offsets (the count of state s's children is at s + 1); the
  // root's children begin at state 1.
  std::uint32_t sum = 1;
  for (Node& node : nodes_) {
    sum += node.firstChild;
    node.firstChild = sum;
  }
  return trie;
}

// Dense while the whole table fits the budget; else rows for as many of the
// first (shallowest) states as the shallow budget holds, the start state at
// least.
void KeyAutomaton::chooseForm(std::size_t denseBudget, std::size_t shallowBudget) {
  rowCount_ = stateCount_ <= denseBudget / rowBytes()
                  ? stateCount_
                  : std::clamp<std::size_t>(shallowBudget / rowBytes(), 1, stateCount_);
  if ((rowCount_ << rowShift_) > kOffsetMask) ThrowTooLarge();
  next_.reserve(rowCount_ << rowShift_);
  AdviseLargePages(next_.data(), next_.capacity() * sizeof(std::uint32_t));
}

// Failure links in breadth-first order: the failure state of a child t of s
// by class c is where c leads from the failure state of s (the start state's
// children fail to the start). A state with a row gets its failure state's
// row with its own children put in; the failure state comes earlier and has
// its row already.
//
// On the way, the flags of each state and which patterns are shadowed: a
// pattern is when a state on its path has a pattern of a smaller id in its
// output chain, since the patterns ending along the path are those occurring
// inside it. A state's smallest id in its chain follows from its failure
// state's, found before it; the smallest along its path from its parent's,
// kept for two levels at a time.
KeyAutomaton::Links KeyAutomaton::linkFailures(const Trie& trie) {
  const std::size_t width = std::size_t{1} << rowShift_;
  Links links;
  links.chains.assign(stateCount_, Links::Chain{kNone, kNone});
  auto& chains = links.chains;
  earliestInside_.assign(patternLength_.size(), kNone);
  std::vector<std::uint32_t> pathSmallest{kNone}, childPathSmallest;
  std::size_t level = 0;
  std::size_t endAt = 0;  // into trie.ends, which is by state
  for (std::uint32_t s = 0; s < stateCount_; ++s) {
    if (s == trie.levelStart[level + 1]) {
      ++level;
      pathSmallest.swap(childPathSmallest);
    }
    const std::uint32_t levelFirst = trie.levelStart[level];
    const std::uint32_t childLevelFirst = trie.levelStart[level + 1];
    if (s == levelFirst) {
      childPathSmallest.assign(trie.levelStart[level + 2] - childLevelFirst, kNone);
    }
    for (std::uint32_t t = nodes_[s].firstChild; t < nodes_[s + 1].firstChild; ++t) {
      const auto c = static_cast<ByteClass>(edge_[t] & kEdgeClass);
      // Over the part built so far: the states before t, rows included.
      const std::uint32_t f = s == 0 ? kStart : compactStep(nodes_[s].failure, c);
      const std::uint32_t fs = stateOf(f);
      nodes_[t].failure = f;
      const Links::Chain failed = chains[fs];
      chains[t].outputLink = (edge_[fs] & kEdgeEnds) ? fs : failed.outputLink;
      std::uint32_t smallest = failed.smallestId;
      const std::size_t ownFirst = endAt;
      for (; endAt < trie.ends.size() && trie.ends[endAt].first == t; ++endAt) {
        smallest = std::min(smallest, trie.ends[endAt].second);
      }
      chains[t].smallestId = smallest;
      const std::uint32_t onPath = std::min(pathSmallest[s - levelFirst], smallest);
      childPathSmallest[t - childLevelFirst] = onPath;
      bool live = (edge_[fs] & kEdgeLive) != 0;
      for (std::size_t e = ownFirst; e < endAt; ++e) {
        const std::uint32_t id = trie.ends[e].second;
        earliestInside_[id] = onPath;
        live = live || onPath == id;
      }
      if (live) edge_[t] |= kEdgeLive;
      if (endAt > ownFirst || (edge_[fs] & kEdgeOutput)) edge_[t] |= kEdgeOutput;
    }
    if (s < rowCount_) {
      const std::size_t row = next_.size();
      next_.resize(row + width, kStart);
      if (s != 0) {
        const auto from =
            next_.begin() + static_cast<std::ptrdiff_t>(nodes_[s].failure & kOffsetMask);
        std::copy(from, from + static_cast<std::ptrdiff_t>(width),
                  next_.begin() + static_cast<std::ptrdiff_t>(row));
      }
      for (std::uint32_t t = nodes_[s].firstChild; t < nodes_[s + 1].firstChild; ++t) {
        next_[row + (edge_[t] & kEdgeClass)] = valueOf(t);
      }
    }
  }
  return links;
}

// Each state's output chain laid out flat (its own patterns, then its output
// link's whole chain), unless that grows past kFlatLimit; then the chains
// stay as links.
void KeyAutomaton::layOutOutputs(const Trie& trie, Links& links) {
  // Each chain's length, where the smallest ids were (no longer needed).
  std::size_t flat = 0;
  {
    auto& chains = links.chains;
    std::size_t endAt = 0;
    for (std::uint32_t s = 0; s < stateCount_ && flat <= kFlatLimit; ++s) {
      std::uint32_t own = 0;
      for (; endAt < trie.ends.size() && trie.ends[endAt].first == s; ++endAt) ++own;
      const std::uint32_t link = chains[s].outputLink;
      chains[s].smallestId = own + (link == kNone ? 0 : chains[link].smallestId);
      flat += chains[s].smallestId;
    }
  }
  outputLink_.resize(stateCount_);
  for (std::size_t s = 0; s < stateCount_; ++s) outputLink_[s] = links.chains[s].outputLink;
  if (flat <= kFlatLimit) {
    flatStart_.resize(stateCount_ + 1);
    flatIds_.reserve(flat);
    std::size_t endAt = 0;
    for (std::uint32_t s = 0; s < stateCount_; ++s) {
      flatStart_[s] = static_cast<std::uint32_t>(flatIds_.size());
      for (; endAt < trie.ends.size() && trie.ends[endAt].first == s; ++endAt) {
        flatIds_.push_back(trie.ends[endAt].second);
      }
      const std::uint32_t link = links.chains[s].outputLink;
      if (link == kNone) continue;
      for (std::uint32_t p = flatStart_[link]; p < flatStart_[link + 1]; ++p) {
        const std::uint32_t id = flatIds_[p];
        flatIds_.push_back(id);
      }
    }
    flatStart_[stateCount_] = static_cast<std::uint32_t>(flatIds_.size());
    for (std::uint32_t s = 0; s < stateCount_; ++s) {
      longestChain_ = std::max<std::size_t>(longestChain_, flatStart_[s + 1] - flatStart_[s]);
    }
    return;
  }
  firstPattern_.assign(stateCount_ + 1, 0);
  for (const auto& end : trie.ends) ++firstPattern_[end.first + 1];
  std::partial_sum(firstPattern_.begin(), firstPattern_.end(), firstPattern_.begin());
  patternIds_.reserve(trie.ends.size());
  for (const auto& end : trie.ends) patternIds_.push_back(end.second);
}

// A literal search when there are very few keys (each needs at least one
// byte to look for); the keys are kept for choosing again under a fold.
void KeyAutomaton::chooseLiteralSearch(const std::vector<std::string_view>& patterns) {
  std::size_t keys = 0;
  for (const std::string_view pattern : patterns) keys += pattern.empty() ? 0 : 1;
  if (keys == 0 || keys > kLiteralKeys) return;
  for (const std::string_view pattern : patterns) {
    if (!pattern.empty()) literalKeys_.emplace_back(pattern);
  }
  std::array<unsigned char, 256> identity{};
  for (int b = 0; b < 256; ++b) identity[b] = static_cast<unsigned char>(b);
  plainNeedles_ = foldedNeedles_ = ChooseNeedles(
      std::vector<std::string_view>(literalKeys_.begin(), literalKeys_.end()), identity);
}

void KeyAutomaton::setByteFold(const std::array<unsigned char, 256>& fold) {
  for (int b = 0; b < 256; ++b) foldedClass_[b] = byteClass_[fold[b]];
  if (!literalKeys_.empty()) {
    foldedNeedles_ = ChooseNeedles(
        std::vector<std::string_view>(literalKeys_.begin(), literalKeys_.end()), fold);
  }
}

}  // namespace qem

#include "core/engine/key_automaton.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/memory.h"

namespace qem {

void KeyAutomaton::Marks::prepare(std::size_t states) {
  if (seen_.size() < states) seen_.resize(states, 0);
}

bool KeyAutomaton::Marks::markOnce(std::uint32_t state) {
  if (generation_ == 0) {  // the counter wrapped: forget every old mark
    std::fill(seen_.begin(), seen_.end(), 0);
    generation_ = 1;
  }
  if (seen_[state] == generation_) return false;
  seen_[state] = generation_;
  return true;
}

KeyAutomaton::KeyAutomaton(const std::vector<std::string_view>& patterns) {
  // Byte classes: one per byte value that occurs in a pattern, 0 for the rest.
  bool used[256] = {};
  for (const std::string_view pattern : patterns) {
    for (const char c : pattern) used[static_cast<unsigned char>(c)] = true;
    longestPattern_ = std::max(longestPattern_, pattern.size());
  }
  ByteClass classes = 1;
  for (int b = 0; b < 256; ++b) {
    if (used[b]) byteClass_[b] = classes++;
  }
  static_assert(std::numeric_limits<ByteClass>::max() >= 256, "a class for every byte value");
  classCount_ = classes;
  std::copy(std::begin(byteClass_), std::end(byteClass_), std::begin(foldedClass_));

  // The trie, as state numbers; kNone marks a missing child. Rows are padded
  // to a power of two from the start, so the table becomes the scan's in
  // place (the padding classes never occur).
  while ((std::size_t{1} << rowShift_) < classCount_) ++rowShift_;
  const std::size_t width = std::size_t{1} << rowShift_;
  std::size_t totalLength = 0;
  for (const std::string_view pattern : patterns) totalLength += pattern.size();
  std::vector<std::uint32_t> delta;
  delta.reserve((totalLength + 1) * width);
  AdviseLargePages(delta.data(), delta.capacity() * sizeof(std::uint32_t));
  delta.assign(width, kNone);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;  // (state, pattern id)
  // Built level by level, all patterns' first bytes, then their second ones
  // and so on: states are then numbered by depth, and the shallow states, which
  // a scan visits most, lie together in the table.
  std::vector<std::uint32_t> reached(patterns.size(), 0);
  for (std::size_t depth = 0; depth < longestPattern_; ++depth) {
    for (std::size_t id = 0; id < patterns.size(); ++id) {
      const std::string_view pattern = patterns[id];
      if (depth >= pattern.size()) continue;
      const std::size_t slot =
          reached[id] * width + byteClass_[static_cast<unsigned char>(pattern[depth])];
      if (delta[slot] == kNone) {
        if (stateCount_ >= kOffsetMask / width) {
          throw std::length_error("dictionary too large for the key automaton");
        }
        delta[slot] = static_cast<std::uint32_t>(stateCount_++);
        delta.resize(stateCount_ * width, kNone);
      }
      reached[id] = delta[slot];
      if (depth + 1 == pattern.size())
        ends.emplace_back(reached[id], static_cast<std::uint32_t>(id));
    }
  }
  // By pattern id, as the patterns of a state are listed.
  std::sort(ends.begin(), ends.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });

  // Patterns by state, ids ascending within a state.
  firstPattern_.assign(stateCount_ + 1, 0);
  for (const auto& end : ends) ++firstPattern_[end.first + 1];
  for (std::size_t s = 0; s < stateCount_; ++s) firstPattern_[s + 1] += firstPattern_[s];
  patternIds_.resize(ends.size());
  std::vector<std::uint32_t> fill(firstPattern_.begin(), firstPattern_.end() - 1);
  for (const auto& end : ends) patternIds_[fill[end.first]++] = end.second;
  auto endsPattern = [&](std::uint32_t s) { return firstPattern_[s] != firstPattern_[s + 1]; };

  // Failure links in breadth-first order complete the DFA: a missing
  // transition takes the one of the failure state, whose row is complete.
  //
  // On the way, which patterns are shadowed: a pattern is when a state on
  // its path has a pattern of a smaller id in its output chain, since the
  // patterns ending along the path are those occurring inside it. A state's
  // smallest id in its chain follows from its failure state's, found before
  // it; the smallest along its path from its parent's.
  std::vector<std::uint32_t> failure(stateCount_, 0);
  std::vector<std::uint32_t> smallestId(stateCount_, kNone);
  std::vector<std::uint32_t> smallestOnPath(stateCount_, kNone);
  outputLink_.assign(stateCount_, kNone);
  depth_.assign(stateCount_, 0);
  std::vector<std::uint32_t> queue;
  queue.reserve(stateCount_);
  queue.push_back(0);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t s = queue[head];
    for (std::size_t c = 0; c < width; ++c) {
      std::uint32_t& t = delta[s * width + c];
      if (t == kNone) {
        t = (s == 0) ? 0 : delta[failure[s] * width + c];
        continue;
      }
      const std::uint32_t f = (s == 0) ? 0 : delta[failure[s] * width + c];
      failure[t] = f;
      depth_[t] = depth_[s] + 1;
      outputLink_[t] = endsPattern(f) ? f : outputLink_[f];
      std::uint32_t smallest = smallestId[f];
      for (std::uint32_t p = firstPattern_[t]; p < firstPattern_[t + 1]; ++p) {
        smallest = std::min(smallest, patternIds_[p]);
      }
      smallestId[t] = smallest;
      smallestOnPath[t] = std::min(smallestOnPath[s], smallest);
      queue.push_back(t);
    }
  }
  earliestInside_.assign(patterns.size(), kNone);
  for (const auto& [state, id] : ends) earliestInside_[id] = smallestOnPath[state];

  // The output chains laid out flat, unless keys nest so deeply ("a", "aa",
  // "aaa", ...) that the copy would grow large.
  constexpr std::size_t kFlatLimit = std::size_t{1} << 22;
  std::size_t flat = 0;
  std::vector<std::uint32_t> chainLength(stateCount_, 0);
  for (const std::uint32_t s : queue) {  // breadth first: suffix states come first
    const std::uint32_t link = outputLink_[s];
    chainLength[s] =
        firstPattern_[s + 1] - firstPattern_[s] + (link == kNone ? 0 : chainLength[link]);
    flat += chainLength[s];
  }
  if (flat <= kFlatLimit) {
    flatStart_.resize(stateCount_ + 1);
    flatOutputs_.reserve(flat);
    for (std::size_t s = 0; s < stateCount_; ++s) {
      flatStart_[s] = static_cast<std::uint32_t>(flatOutputs_.size());
      for (std::uint32_t t = static_cast<std::uint32_t>(s); t != kNone; t = outputLink_[t]) {
        for (std::uint32_t p = firstPattern_[t]; p < firstPattern_[t + 1]; ++p) {
          flatOutputs_.push_back({patternIds_[p], depth_[t]});
        }
      }
    }
    flatStart_[stateCount_] = static_cast<std::uint32_t>(flatOutputs_.size());
    if (patterns.size() <= 0x10000) {
      packedStart_.resize(stateCount_ + 1);
      packedOutputs_.reserve(flatOutputs_.size() + kPackedSlack);
      for (std::size_t s = 0; s < stateCount_; ++s) {
        packedStart_[s] = static_cast<std::uint32_t>(packedOutputs_.size());
        for (std::uint32_t p = flatStart_[s]; p < flatStart_[s + 1]; ++p) {
          const Output& output = flatOutputs_[p];
          if (!shadowed(output.id)) packedOutputs_.push_back((output.id << 16) - output.length);
        }
      }
      packedStart_[stateCount_] = static_cast<std::uint32_t>(packedOutputs_.size());
      packedOutputs_.resize(packedOutputs_.size() + kPackedSlack, 0);
    }
  }

  // Row offsets with the output flag, the form the scan uses.
  if ((stateCount_ << rowShift_) > kOffsetMask) {
    throw std::length_error("dictionary too large for the key automaton");
  }
  std::vector<std::uint32_t> flags(stateCount_, 0);
  for (std::size_t t = 0; t < stateCount_; ++t) {
    if (endsPattern(static_cast<std::uint32_t>(t)) || outputLink_[t] != kNone) {
      flags[t] |= kOutputFlag;
    }
    if (!packedStart_.empty() && packedStart_[t] != packedStart_[t + 1]) flags[t] |= kLiveFlag;
  }
  for (std::uint32_t& t : delta) t = (t << rowShift_) | flags[t];
  next_ = std::move(delta);
}

void KeyAutomaton::setByteFold(const std::array<unsigned char, 256>& fold) {
  for (int b = 0; b < 256; ++b) foldedClass_[b] = byteClass_[fold[b]];
}

std::size_t KeyAutomaton::memoryBytes() const {
  return sizeof(*this) +
         sizeof(std::uint32_t) *
             (next_.capacity() + outputLink_.capacity() + firstPattern_.capacity() +
              patternIds_.capacity() + depth_.capacity() + flatStart_.capacity() +
              packedStart_.capacity() + packedOutputs_.capacity() + earliestInside_.capacity()) +
         sizeof(Output) * flatOutputs_.capacity();
}

}  // namespace qem

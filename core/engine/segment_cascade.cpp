#include "core/engine/segment_cascade.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qem {

bool SegmentCascade::Suits(const std::vector<CompiledEntry>& entries, const KeyAutomaton& automaton,
                           bool bytewiseFold) {
  return bytewiseFold && !automaton.compact() && entries.size() < kMostEntries;
}

SegmentCascade::SegmentCascade(const std::vector<CompiledEntry>& entries,
                               const KeyAutomaton& automaton)
    : stepper_(automaton.denseStepper(/*foldedClasses=*/true)) {
  const std::size_t states = automaton.stateCount();
  constexpr std::uint64_t kNone = 0x0001000100010001ull * kEnd;
  packed_.assign(states, kNone);
  longChain_.assign(states, 0);
  chainStart_.assign(states, 0);
  std::vector<std::uint16_t> chain;
  for (std::uint32_t state = 0; state < states; ++state) {
    chain.clear();
    automaton.forEachPatternEndingAt(
        state, [&](std::uint32_t id) { chain.push_back(static_cast<std::uint16_t>(id)); });
    std::sort(chain.begin(), chain.end());
    std::uint64_t packed = kNone;
    for (std::size_t lane = 0; lane < chain.size() && lane < kPacked; ++lane) {
      packed &= ~(std::uint64_t{0xFFFF} << (16 * lane));
      packed |= std::uint64_t{chain[lane]} << (16 * lane);
    }
    packed_[state] = packed;
    if (chain.size() <= kPacked) continue;
    longChain_[state] = 1;
    chainStart_[state] = static_cast<std::uint32_t>(ids_.size());
    ids_.insert(ids_.end(), chain.begin(), chain.end());
    ids_.push_back(kEnd);
  }
  keyLength_.reserve(entries.size());
  replacementStart_.reserve(entries.size() + 1);
  for (const CompiledEntry& entry : entries) {
    keyLength_.push_back(static_cast<std::uint32_t>(entry.upperKey.size()));
    replacementStart_.push_back(static_cast<std::uint32_t>(replacements_.size()));
    replacements_ += entry.replacement;
  }
  replacementStart_.push_back(static_cast<std::uint32_t>(replacements_.size()));
  written_.resize(replacements_.size() + kCopyCells);
  for (std::size_t entry = 0; entry < entries.size(); ++entry) {
    std::uint32_t value = KeyAutomaton::DenseStepper::kStartValue;
    const auto from = static_cast<std::uint32_t>(entry + 1);
    for (std::uint32_t at = replacementStart_[entry]; at < replacementStart_[entry + 1]; ++at) {
      value = stepper_.step(value, static_cast<unsigned char>(replacements_[at]));
      written_[at] = {value, firstFrom(value, from), replacements_[at]};
    }
  }
}

std::uint16_t SegmentCascade::longFirstFrom(std::uint32_t state, std::uint32_t from) const {
  const std::uint16_t* id = ids_.data() + chainStart_[state];
  while (*id < from) ++id;
  return *id;
}

bool SegmentCascade::convert(std::string_view text, Work& work, std::string& out, std::size_t& peak,
                             std::size_t& applied) const {
  Cell* now = work.one.data();
  Cell* made = work.other.data();
  std::size_t size = text.size();
  std::uint32_t value = KeyAutomaton::DenseStepper::kStartValue;
  for (std::size_t i = 0; i < size; ++i) {
    value = stepper_.step(value, static_cast<unsigned char>(text[i]));
    now[i] = {value, firstFrom(value, 0), text[i]};
  }
  peak = size;
  applied = 0;

  std::uint32_t from = 0;  // the entries before it are applied
  for (;;) {
    // The next entry: the smallest one not applied yet that ends anywhere,
    // and where it ends.
    std::uint32_t entry = kEnd;
    for (std::size_t i = 0; i < size; ++i) entry = std::min<std::uint32_t>(entry, now[i].next);
    std::uint64_t ends = 0;
    for (std::size_t i = 0; i < size; ++i) {
      ends |= static_cast<std::uint64_t>(now[i].next == entry) << i;
    }
    if (entry == kEnd) break;

    // Its occurrences, left to right without overlap.
    const std::size_t keyLength = keyLength_[entry];
    std::size_t count = 0;
    bool passedOver = false;  // an occurrence overlapping the one before: its cell may stay
    for (std::size_t free = 0; ends != 0; ends &= ends - 1) {
      const std::size_t end = static_cast<std::size_t>(std::countr_zero(ends)) + 1;
      if (end - keyLength < free) {
        passedOver = true;
        continue;
      }
      work.starts[count++] = static_cast<std::uint8_t>(end - keyLength);
      free = end;
    }
    const char* replacement = replacements_.data() + replacementStart_[entry];
    const std::size_t replacementLength = replacementStart_[entry + 1] - replacementStart_[entry];
    const std::size_t newSize = size - count * keyLength + count * replacementLength;
    if (newSize > kMostBytes) return false;
    from = entry + 1;
    ++applied;

    // The new text. Before the first replacement everything stays; after
    // each one the automaton steps until its state is the old one again,
    // and from there the cells are the old ones.
    std::size_t old = 0;  // in now
    std::size_t put = 0;  // in made
    bool same = true;     // the state before `old` is the old text's there
    value = KeyAutomaton::DenseStepper::kStartValue;
    auto stepIn = [&](char byte) {
      value = stepper_.step(value, static_cast<unsigned char>(byte));
      made[put++] = {value, firstFrom(value, from), byte};
    };
    auto keepUntil = [&](std::size_t end) {
      for (; old < end && !same; ++old) {
        stepIn(now[old].byte);
        same = value == now[old].state;
      }
      if (old >= end) return;
      const std::size_t n = end - old;
      for (std::size_t c = 0; c < n; c += kCopyCells) {
        std::memcpy(made + put + c, now + old + c, kCopyCells * sizeof(Cell));
      }
      put += n;
      old = end;
      value = now[end - 1].state;
    };
    const Cell* written = written_.data() + replacementStart_[entry];
    for (std::size_t c = 0; c < count; ++c) {
      keepUntil(work.starts[c]);
      // The replacement's cells are the ones written from the start state
      // as soon as the state is theirs.
      for (std::size_t r = 0; r < replacementLength; ++r) {
        stepIn(replacement[r]);
        if (value != written[r].state) continue;
        const std::size_t n = replacementLength - r - 1;
        for (std::size_t at = 0; at < n; at += kCopyCells) {
          std::memcpy(made + put + at, written + r + 1 + at, kCopyCells * sizeof(Cell));
        }
        put += n;
        value = written[replacementLength - 1].state;
        break;
      }
      old += keyLength;
      same = false;
    }
    keepUntil(size);
    size = put;
    peak = std::max(peak, size);
    std::swap(now, made);
    // A cell kept as it was still names the entry when its occurrence was
    // passed over; every other cell naming it was replaced.
    if (passedOver) {
      for (std::size_t i = 0; i < size; ++i) {
        if (now[i].next < from) now[i].next = firstFrom(now[i].state, from);
      }
    }
  }
  const std::size_t at = out.size();
  out.resize(at + size);
  for (std::size_t i = 0; i < size; ++i) out[at + i] = now[i].byte;
  return true;
}

}  // namespace qem

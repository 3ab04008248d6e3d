#include "core/engine/fast_converter.h"

#include <algorithm>
#include <functional>

#include "platform/errors.h"

namespace qem {
namespace {

std::vector<std::string_view> UpperKeys(const std::vector<CompiledEntry>& entries) {
  std::vector<std::string_view> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(entry.upperKey);
  return keys;
}

const std::array<unsigned char, 256>* BytewiseUpperTable(const CodePage& codePage) {
  return codePage.kind() == CodePage::Kind::SingleByte ? codePage.upperTable() : nullptr;
}

KeyAutomaton BuildAutomaton(const std::vector<CompiledEntry>& entries,
                            const std::array<unsigned char, 256>* upperTable) {
  KeyAutomaton automaton(UpperKeys(entries));
  if (upperTable != nullptr) automaton.setByteFold(*upperTable);
  return automaton;
}

[[noreturn]] void ThrowCapacity() { throw Error(std::string(kTextExceedsMemoCapacity)); }

}  // namespace

FastDictionary::FastDictionary(const LineList& dictionary, const CodePage& codePage)
    : compiled_(dictionary, codePage),
      upperTable_(BytewiseUpperTable(codePage)),
      automaton_(BuildAutomaton(compiled_.entries(), upperTable_)) {}

std::size_t FastDictionary::memoryBytes() const {
  std::size_t bytes = automaton_.memoryBytes();
  for (const auto& entry : entries()) {
    bytes += sizeof(entry) + entry.key.capacity() + entry.upperKey.capacity() +
             entry.replacement.capacity();
  }
  return bytes;
}

namespace {

// Calls `visit(position)` for each place ReplaceAllIgnoreCase replaces
// `upperKey`, in order, while it returns true.
template <typename Visit>
void ForEachReplacePosition(std::string_view upperText, std::string_view upperKey,
                            const CodePage& codePage, Visit visit) {
  if (upperKey.empty()) return;
  const bool singleByte = codePage.kind() == CodePage::Kind::SingleByte;
  std::size_t rest = 0;  // where the text left after the last occurrence begins
  while (rest < upperText.size()) {
    std::size_t from = rest;
    std::size_t charStart = rest;
    std::size_t found;
    for (;;) {
      found = upperText.find(upperKey, from);
      if (found == std::string_view::npos || singleByte) break;
      while (charStart < found) charStart += codePage.charLength(upperText, charStart);
      if (charStart == found) break;
      from = found + 1;  // began on a trail byte: pass it over
    }
    if (found == std::string_view::npos || !visit(found)) return;
    rest = found + upperKey.size();
  }
}

// Up to this many occurrences per line are tracked one by one (so that only
// the text around them is scanned again); past it a line with the key at
// nearly every byte would need many times its own size in records.
std::size_t MostTrackedOccurrences(std::size_t lineSize) {
  return std::max<std::size_t>(4096, lineSize / 16);
}

}  // namespace

void FindReplacePositions(std::string_view upperText, std::string_view upperKey,
                          const CodePage& codePage, std::vector<std::size_t>& positions) {
  positions.clear();
  ForEachReplacePosition(upperText, upperKey, codePage, [&](std::size_t at) {
    positions.push_back(at);
    return true;
  });
}

FastLineConverter::FastLineConverter(const FastDictionary& dictionary)
    : dictionary_(dictionary), queued_(dictionary.entries().size(), 0) {
  marks_.prepare(dictionary.automaton().stateCount());
}

void FastLineConverter::upperInto(std::string_view text, std::string& upper) const {
  upper.resize(text.size());
  if (const auto* table = dictionary_.upperTable()) {
    std::transform(text.begin(), text.end(), upper.begin(), [table](char c) {
      return static_cast<char>((*table)[static_cast<unsigned char>(c)]);
    });
  } else {
    std::copy(text.begin(), text.end(), upper.begin());
    dictionary_.codePage().upperInPlace(upper.data(), upper.size());
  }
}

void FastLineConverter::queue(std::uint32_t entry) {
  if (queued_[entry]) return;
  queued_[entry] = 1;
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
}

std::uint32_t FastLineConverter::popFirst() {
  std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
  const std::uint32_t entry = heap_.back();
  heap_.pop_back();
  queued_[entry] = 0;
  return entry;
}

void FastLineConverter::clearQueue() {
  for (const std::uint32_t entry : heap_) queued_[entry] = 0;
  heap_.clear();
}

std::string_view FastLineConverter::convert(std::string_view line, std::size_t limit) {
  clearQueue();  // left over when the previous line failed
  const KeyAutomaton& automaton = dictionary_.automaton();
  auto queueAll = [this](std::uint32_t entry) { queue(entry); };
  if (dictionary_.upperTable() != nullptr) {
    // Upper-casing is a byte mapping the automaton applies itself: no copy
    // is needed to learn that nothing occurs.
    automaton.scan(line, marks_, queueAll, /*foldedClasses=*/true);
    if (heap_.empty()) return line;
    upperInto(line, upper_);
  } else {
    upperInto(line, upper_);
    automaton.scan(upper_, marks_, queueAll);
    if (heap_.empty()) return line;
  }

  current_ = line;
  while (!heap_.empty()) {
    const std::uint32_t entry = popFirst();
    if (apply(entry, limit)) rescanAround(entry);
  }
  return current_;
}

bool FastLineConverter::apply(std::uint32_t entry, std::size_t limit) {
  const CompiledEntry& e = dictionary_.entries()[entry];
  const std::size_t most = MostTrackedOccurrences(current_.size());
  positions_.clear();
  bool dense = false;
  ForEachReplacePosition(upper_, e.upperKey, dictionary_.codePage(), [&](std::size_t at) {
    if (positions_.size() == most) {
      dense = true;
      return false;
    }
    positions_.push_back(at);
    return true;
  });
  if (dense) {
    applyDense(e, limit);
    return true;
  }
  if (positions_.empty()) return false;

  const std::size_t keyLength = e.upperKey.size();
  const std::size_t count = positions_.size();
  const std::size_t newSize = current_.size() - count * keyLength + count * e.replacement.size();
  if (newSize > limit) ThrowCapacity();

  // The new line, and where it differs from the old one: the replacements,
  // plus (when upper-casing is not byte by byte) bytes of unchanged text
  // whose upper-cased form changed with their neighbours.
  next_.clear();
  next_.reserve(newSize);
  changed_.clear();
  std::size_t kept = 0;  // start of the unchanged text before the next occurrence
  for (const std::size_t at : positions_) {
    next_.append(current_.substr(kept, at - kept));
    changed_.push_back({next_.size(), next_.size() + e.replacement.size()});
    next_.append(e.replacement);
    kept = at + keyLength;
  }
  next_.append(current_.substr(kept));
  upperInto(next_, nextUpper_);

  if (dictionary_.upperTable() == nullptr) {
    std::vector<Span> recased;
    std::size_t oldStart = 0, newStart = 0;
    auto compareKept = [&](std::size_t length) {
      const char* before = upper_.data() + oldStart;
      const char* after = nextUpper_.data() + newStart;
      std::size_t first = 0;
      while (first < length && before[first] == after[first]) ++first;
      if (first < length) {
        std::size_t last = length;
        while (before[last - 1] == after[last - 1]) --last;
        recased.push_back({newStart + first, newStart + last});
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t length = positions_[i] - oldStart;
      compareKept(length);
      oldStart = positions_[i] + keyLength;
      newStart = changed_[i].end;
    }
    compareKept(upper_.size() - oldStart);
    if (!recased.empty()) {
      changed_.insert(changed_.end(), recased.begin(), recased.end());
      std::sort(changed_.begin(), changed_.end(),
                [](const Span& a, const Span& b) { return a.begin < b.begin; });
    }
  }

  work_.swap(next_);
  upper_.swap(nextUpper_);
  current_ = work_;
  return true;
}

void FastLineConverter::applyDense(const CompiledEntry& e, std::size_t limit) {
  std::vector<std::size_t>().swap(positions_);
  next_.clear();
  std::size_t kept = 0;
  ForEachReplacePosition(upper_, e.upperKey, dictionary_.codePage(), [&](std::size_t at) {
    next_.append(current_.substr(kept, at - kept)).append(e.replacement);
    if (next_.size() > limit) ThrowCapacity();
    kept = at + e.upperKey.size();
    return true;
  });
  next_.append(current_.substr(kept));
  if (next_.size() > limit) ThrowCapacity();
  upperInto(next_, nextUpper_);
  // Everything counts as changed: later entries are looked for in the whole line.
  changed_.clear();
  changed_.push_back({0, next_.size()});
  work_.swap(next_);
  upper_.swap(nextUpper_);
  current_ = work_;
}

void FastLineConverter::rescanAround(std::uint32_t entry) {
  const KeyAutomaton& automaton = dictionary_.automaton();
  // An occurrence that was not in the old text overlaps a changed span (or
  // spans the point where a key was deleted), so it lies within the longest
  // key's length of it.
  const std::size_t reach = automaton.longestPattern() - 1;
  const std::string_view upper = upper_;
  auto queueLater = [this, entry](std::uint32_t later) {
    if (later > entry) queue(later);
  };
  std::size_t i = 0;
  while (i < changed_.size()) {
    const std::size_t begin = changed_[i].begin > reach ? changed_[i].begin - reach : 0;
    std::size_t end = std::min(upper.size(), changed_[i].end + reach);
    for (++i; i < changed_.size() && changed_[i].begin <= end + reach; ++i) {
      end = std::max(end, std::min(upper.size(), changed_[i].end + reach));
    }
    automaton.scan(upper.substr(begin, end - begin), marks_, queueLater);
  }
}

}  // namespace qem

/*
 * Runs each line through the dictionary's entries in ascending order and tallies what every entry
 * replaced. The automaton marks possible entries in a bitmap, the loop in count takes them off
 * lowest first, and each replacement may add later entries to the bitmap before the next one is
 * taken. The working text and its upper-cased copy must stay in step, since keys are looked for in
 * one and replaced in the other. Tallies build up over calls until cleared, while the bitmap is
 * started afresh for each line.
 */
#include "core/replacement_count.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "core/conversion.h"

namespace qem {

ReplacementCounter::ReplacementCounter(const FastDictionary& dictionary)
    : dictionary_(dictionary), tallies_(dictionary.entries().size()) {
  if (dictionary.keySearch() != KeySearch::Automaton) {
    throw std::logic_error("counting replacements needs the key automaton");
  }
  marks_.prepare(dictionary.automaton().markCount());
  candidates_.assign(dictionary.entries().size() / 64 + 1, 0);
  // Low at the size and high at 0 is the empty range, so the first min and max set both ends.
  lowWord_ = candidates_.size();
}

// Zeroes only the words touched since the last clearing, so a short line costs little even with a
// large dictionary.
void ReplacementCounter::clearCandidates() {
  if (lowWord_ < highWord_)
    std::fill(candidates_.begin() + static_cast<std::ptrdiff_t>(lowWord_),
              candidates_.begin() + static_cast<std::ptrdiff_t>(highWord_), 0);
  lowWord_ = candidates_.size();
  highWord_ = 0;
}

void ReplacementCounter::listCandidates(std::uint32_t from) {
  clearCandidates();
  addCandidates(upper_, from);
}

void ReplacementCounter::addCandidates(std::string_view upperText, std::uint32_t from) {
  dictionary_.automaton().scan(upperText, marks_, [&](std::uint32_t entry) {
    // Entries before `from` have had their turn and must not run again on text made by later ones.
    if (entry < from) return;
    const std::size_t word = entry >> 6;
    candidates_[word] |= std::uint64_t{1} << (entry & 63);
    lowWord_ = std::min(lowWord_, word);
    highWord_ = std::max(highWord_, word + 1);
  });
}

std::size_t ReplacementCounter::takeCandidate(std::uint32_t from) {
  std::size_t word = std::max<std::size_t>(from >> 6, lowWord_);
  if (word >= highWord_) return std::string_view::npos;
  // With `from` 70 the search starts in word 1 and the mask drops bits 0 to 5, so bit 9 gives
  // entry 73. If lowWord_ moved the start to a later word, the mask would hide valid entries
  // there, so the whole word is taken.
  std::uint64_t bits = candidates_[word] & (~std::uint64_t{0} << (from & 63));
  if (word != from >> 6) bits = candidates_[word];
  while (bits == 0) {
    if (++word >= highWord_) return std::string_view::npos;
    bits = candidates_[word];
  }
  const auto bit = static_cast<unsigned>(std::countr_zero(bits));
  candidates_[word] &= ~(std::uint64_t{1} << bit);
  return word * 64 + bit;
}

void ReplacementCounter::addAroundReplacements(std::size_t replacementLength, std::uint32_t from) {
  // A key touching a replacement sticks out by at most its length less one. With a longest key of
  // 5, a 3-byte replacement at 10 needs bytes 6 up to 17.
  const std::size_t reach = dictionary_.automaton().longestPattern() - 1;
  const std::size_t size = upper_.size();
  for (std::size_t i = 0; i < starts_.size();) {
    const std::size_t begin = starts_[i] > reach ? starts_[i] - reach : 0;
    std::size_t end = std::min(size, starts_[i] + replacementLength + reach);
    // Windows that meet are scanned as one.
    while (++i < starts_.size() && (starts_[i] > reach ? starts_[i] - reach : 0) <= end) {
      end = std::min(size, starts_[i] + replacementLength + reach);
    }
    addCandidates(std::string_view(upper_).substr(begin, end - begin), from);
  }
}

std::string_view ReplacementCounter::count(std::string_view line, std::size_t limit,
                                           const std::function<void(const TraceStep&)>& onStep) {
  ++lines_;
  if (line.empty()) return line;
  const CodePage& codePage = dictionary_.codePage();
  const std::vector<CompiledEntry>& entries = dictionary_.entries();
  const KeyAutomaton& automaton = dictionary_.automaton();
  work_.assign(line);
  upper_.assign(line);
  codePage.upperInPlace(upper_.data(), upper_.size());
  listCandidates(0);
  bool changed = false;
  bool asRead = dictionary_.shadowsHold();  // no entry rescanned the line yet
  const bool bytewise = dictionary_.upperTable() != nullptr;
  for (std::size_t next = takeCandidate(0); next != std::string_view::npos && !work_.empty();
       next = takeCandidate(static_cast<std::uint32_t>(next + 1))) {
    const auto entry = static_cast<std::uint32_t>(next);
    if (asRead && automaton.shadowed(entry)) continue;
    const CompiledEntry& compiled = entries[entry];
    const std::size_t replaced = ReplaceAllPrepared(
        work_, upper_, compiled.upperKey, compiled.replacement, codePage, limit, next_, &starts_);
    if (replaced == 0) continue;
    work_.swap(next_);
    upper_.assign(work_);
    // Made again from the new text before any rescan, because starts_ holds offsets in that text.
    codePage.upperInPlace(upper_.data(), upper_.size());
    tallies_[entry].replacements += replaced;
    ++tallies_[entry].lines;
    changed = true;
    if (onStep) onStep(TraceStep{entry, replaced, work_});
    if (!dictionary_.inert(entry)) {
      if (bytewise) {
        addAroundReplacements(compiled.replacement.size(), entry + 1);
      } else {
        listCandidates(entry + 1);
      }
      asRead = false;
    }
  }
  // The loop also stops when the line becomes empty, which can leave bits set.
  clearCandidates();
  if (changed) ++changedLines_;
  return work_;
}

void ReplacementCounter::clear() {
  std::fill(tallies_.begin(), tallies_.end(), EntryTally{});
  lines_ = changedLines_ = 0;
}

void AddTallies(std::vector<EntryTally>& total, const std::vector<EntryTally>& more) {
  if (total.size() < more.size()) total.resize(more.size());
  for (std::size_t i = 0; i < more.size(); ++i) {
    total[i].replacements += more[i].replacements;
    total[i].lines += more[i].lines;
  }
}

}  // namespace qem

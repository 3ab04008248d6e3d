#pragma once
// How often each entry replaces something, counted line by line at the
// engine's pace: the reference's own replace-all (ReplaceAllPrepared), in
// dictionary order, applied only to the entries whose keys occur in the line
// as the key automaton finds them.
//
// Why that gives the reference's counts: an entry whose upper-cased key does
// not occur in the upper-cased working line replaces nothing, so skipping it
// changes nothing. One scan of the line lists every key that occurs in it.
// An inert entry (FastDictionary::inert) brings no byte of any key and keeps
// the characters and the case around what it replaced, so after it the keys
// that occur are among those that occurred before; after any other entry
// that replaced something, the new line is scanned again for the entries
// after it. Where upper-casing goes byte by byte (a single-byte code page)
// only the windows around the replacements are scanned, as far as the
// longest key reaches on either side: an occurrence outside all of them
// lies in bytes that were there, upper-cased alike, at the last scan, so
// its entry is still listed. The text left after the last entry is
// ConvertLine's result.
//
// Until such a rescan, a key the automaton counts as shadowed is skipped:
// it holds an earlier entry's key, which wherever it occurred was replaced
// or overlapped a replacement, so no occurrence of it is left (see
// KeyAutomaton::expandPacked; FastDictionary::shadowsHold says whether the
// trail-byte rule lets that hold too).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"

namespace qem {

struct EntryTally {
  std::uint64_t replacements = 0;  // occurrences replaced
  std::uint64_t lines = 0;         // lines in which it replaced something
};

// Counts with one dictionary compiled with the automaton
// (KeySearch::Automaton). Holds scratch buffers and its own tallies, so one
// per thread.
class ReplacementCounter {
 public:
  explicit ReplacementCounter(const FastDictionary& dictionary);

  // Converts `line` as ConvertLine does with the same limit (the same
  // Error("Text exceeds memo capacity") too) and adds what each entry
  // replaced to the tallies; tells `onStep` of each entry that replaced
  // something, as TraceLine does. The view stays valid until the next call.
  std::string_view count(std::string_view line, std::size_t limit,
                         const std::function<void(const TraceStep&)>& onStep = {});

  // Every count back to zero.
  void clear();

  // Per entry, in dictionary order.
  const std::vector<EntryTally>& tallies() const { return tallies_; }
  // Lines counted, and those some entry changed.
  std::uint64_t lines() const { return lines_; }
  std::uint64_t changedLines() const { return changedLines_; }

 private:
  // The entries from `from` on whose keys occur in upper_, as bits.
  void listCandidates(std::uint32_t from);
  // Adds those whose keys occur in `upperText` (a part of upper_).
  void addCandidates(std::string_view upperText, std::uint32_t from);
  // Adds those whose keys occur around the replacements at starts_.
  void addAroundReplacements(std::size_t replacementLength, std::uint32_t from);
  // The first listed entry at or after `from`, taken off the list; npos: none.
  std::size_t takeCandidate(std::uint32_t from);
  void clearCandidates();

  const FastDictionary& dictionary_;
  KeyAutomaton::Marks marks_;
  std::vector<std::uint64_t> candidates_;   // a bit per entry
  std::size_t lowWord_ = 0, highWord_ = 0;  // words of candidates_ that may be set
  std::string work_, upper_, next_;
  std::vector<std::size_t> starts_;  // of the last replacements, in work_
  std::vector<EntryTally> tallies_;
  std::uint64_t lines_ = 0;
  std::uint64_t changedLines_ = 0;
};

// Adds `more` to `total`, entry by entry (both of the same dictionary).
void AddTallies(std::vector<EntryTally>& total, const std::vector<EntryTally>& more);

}  // namespace qem

/*
 * Records the additions and replacements of a run in order and replays them on another list, where
 * each change sees the effect of those before it.
 */
#include "core/dictionary_changes.h"

#include <algorithm>

#include "core/dictionary.h"

namespace qem {

void DictionaryChanges::added(std::string line) {
  changes_.push_back({std::string(), std::move(line), false});
}

void DictionaryChanges::replaced(std::string before, std::string after) {
  // A replacement that changes nothing is not recorded, so empty() stays true.
  if (before == after) return;
  changes_.push_back({std::move(before), std::move(after), true});
}

void DictionaryChanges::applyTo(LineList& lines, const CodePage& codePage) const {
  for (const Change& change : changes_) {
    if (change.isReplacement) {
      const auto same = std::find(lines.begin(), lines.end(), change.before);
      if (same != lines.end()) {
        *same = change.after;
        continue;
      }
      const std::string key(SplitDictionaryLine(change.after, codePage).key);
      const std::optional<KeyMatch> match = FindByKey(lines, key, codePage);
      // Only the first line with the key counts: if its replacement is empty, later lines with
      // that key are not tried.
      if (match && !match->replacement.empty()) {
        lines[match->index] = change.after;
        continue;
      }
    }
    AddIfAbsent(lines, change.after, codePage);
  }
}

}  // namespace qem

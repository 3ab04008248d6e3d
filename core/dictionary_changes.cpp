#include "core/dictionary_changes.h"

#include <algorithm>

#include "core/dictionary.h"

namespace qem {
namespace {

constexpr std::size_t kConflictsNamed = 10;

void Note(std::vector<ChangeConflict>& conflicts, std::string key, const std::string& theirs,
          const std::string& ours) {
  const auto known = std::find_if(conflicts.begin(), conflicts.end(),
                                  [&](const ChangeConflict& c) { return c.key == key; });
  if (known != conflicts.end()) {
    known->ours = ours;
    return;
  }
  conflicts.push_back({std::move(key), theirs, ours});
}

}  // namespace

void DictionaryChanges::added(std::string line, std::string shadowing) {
  changes_.push_back({std::move(shadowing), std::move(line), false});
}

void DictionaryChanges::replaced(std::string before, std::string after) {
  // A replacement that changes nothing is not recorded, so empty() stays true.
  if (before == after) return;
  changes_.push_back({std::move(before), std::move(after), true});
}

std::vector<ChangeConflict> DictionaryChanges::applyTo(LineList& lines,
                                                       const CodePage& codePage) const {
  std::vector<ChangeConflict> conflicts;
  for (const Change& change : changes_) {
    std::string key(SplitDictionaryLine(change.after, codePage).key);
    if (change.isReplacement) {
      const auto same = std::find(lines.begin(), lines.end(), change.before);
      if (same != lines.end()) {
        *same = change.after;
        // A later change of an entry already in conflict: the run's line is now this one.
        for (ChangeConflict& conflict : conflicts) {
          if (conflict.key == key) conflict.ours = change.after;
        }
        continue;
      }
    }
    // An empty key finds every line without a separator: no entry to meet.
    const std::optional<KeyMatch> match =
        key.empty() ? std::nullopt : FindByKey(lines, key, codePage);
    if (match && !match->replacement.empty()) {
      std::string& found = lines[match->index];
      // The same change, made there too (add-if-absent's equality).
      if (codePage.equalIgnoreCase(found, change.after)) continue;
      // The line this run's addition was made behind is still the one the
      // key finds: added behind it again, as the command did.
      const bool asThisRunSawIt = !change.isReplacement && found == change.before;
      if (!asThisRunSawIt) {
        Note(conflicts, std::move(key), found, change.after);
        found = change.after;
        continue;
      }
    }
    AddIfAbsent(lines, change.after, codePage);
  }
  return conflicts;
}

std::string ChangeConflictsMessage(std::string_view fileName,
                                   const std::vector<ChangeConflict>& conflicts) {
  std::string message = "Dictionary saved to " + std::string(fileName) +
                        "; entries changed elsewhere since the start now hold this run's change: ";
  for (std::size_t i = 0; i < conflicts.size() && i < kConflictsNamed; ++i) {
    if (i > 0) message += ", ";
    message += conflicts[i].key + " (was \"" + conflicts[i].theirs + "\")";
  }
  if (conflicts.size() > kConflictsNamed) {
    message += ", and " + std::to_string(conflicts.size() - kConflictsNamed) + " more";
  }
  return message;
}

}  // namespace qem

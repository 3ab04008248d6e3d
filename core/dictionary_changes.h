#pragma once
// What one run of the program did to its dictionary list, kept so that the
// same changes can be made again on a newer version of the file: the exit
// save of an instance must not drop the entries another instance (or the
// user) saved in the meantime, nor pass over silently a change that met
// another one of the same entry.

#include <string>
#include <string_view>
#include <vector>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// An entry that this run and someone else (another instance, an editor)
// both gave a replacement since the load: the run's change was made over
// the other one.
struct ChangeConflict {
  std::string key;
  std::string theirs;  // the line the file held for the key
  std::string ours;    // the line this run put in its place
};

class DictionaryChanges {
 public:
  // A line appended to the list. `shadowing` is the line the key found in
  // the list just before (the first with that key and a non-empty
  // replacement), "" when there was none: the new line then stands after it,
  // as the command adds it.
  void added(std::string line, std::string shadowing = {});
  // The line `before` replaced by `after`; both have the same key.
  void replaced(std::string before, std::string after);

  bool empty() const { return changes_.empty(); }
  void clear() { changes_.clear(); }

  // Makes every change again on `lines`, in the order they were made:
  // - a replaced line takes the place of the first line still equal to what
  //   it replaced;
  // - otherwise, when the key now finds a line with a non-empty replacement
  //   that this run did not see (another version of the entry, or an entry
  //   added elsewhere under the key this run added), the run's line takes
  //   its place and the two are a conflict; a line equal to the run's
  //   without regard to case is no conflict, and stays;
  // - otherwise the line is added if absent, as the command adds it.
  // No line is ever added behind a line with its key that was not there for
  // this run: it would never convert anything. Returns the conflicts, one
  // per key, with this run's last line for it.
  std::vector<ChangeConflict> applyTo(LineList& lines, const CodePage& codePage) const;

 private:
  struct Change {
    std::string before;  // the replaced line; for an added line, what it shadowed
    std::string after;
    bool isReplacement;
  };
  std::vector<Change> changes_;
};

// "Dictionary saved to dic.txt; entries changed elsewhere since the start
// now hold this run's change: k (was "k - theirs")": the exit save's word on
// conflicts, at most ten of them named.
std::string ChangeConflictsMessage(std::string_view fileName,
                                   const std::vector<ChangeConflict>& conflicts);

}  // namespace qem

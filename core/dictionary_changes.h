#pragma once
// What one run of the program did to its dictionary list, kept so that the
// same changes can be made again on a newer version of the file: the exit
// save of an instance must not drop the entries another instance (or the
// user) saved in the meantime.

#include <string>
#include <vector>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

class DictionaryChanges {
 public:
  // A line appended to the list.
  void added(std::string line);
  // The line `before` replaced by `after`; both have the same key.
  void replaced(std::string before, std::string after);

  bool empty() const { return changes_.empty(); }
  void clear() { changes_.clear(); }

  // Makes every change again on `lines`, in the order they were made:
  // - an added line is added if absent, as the command adds it;
  // - a replaced line takes the place of the first line still equal to what
  //   it replaced; when that line is gone, of the first line with its key
  //   and a non-empty replacement (the line the command would now change);
  //   and when there is none, it is added if absent.
  void applyTo(LineList& lines, const CodePage& codePage) const;

 private:
  struct Change {
    std::string before;  // empty for an added line
    std::string after;
    bool isReplacement;
  };
  std::vector<Change> changes_;
};

}  // namespace qem

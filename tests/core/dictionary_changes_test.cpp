// A run's dictionary changes made again on a newer version of the file.

#include "core/dictionary_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qem {
namespace {

TEST(DictionaryChanges, AreMadeAgainOnAnotherVersion) {
  // `run` records the changes, `onDisk` is the newer file they are applied to, and `after` is what
  // that file must then hold.
  struct Case {
    const char* name;
    std::function<void(DictionaryChanges&)> run;
    LineList onDisk;
    LineList after;
  };
  // A replacement goes to the line with the same key even if its text differs: "k - theirs"
  // becomes "k - 2" in place. If no such line exists, the new one is appended, and an entry with
  // an empty replacement does not count as a match.
  const Case cases[] = {
      {"nothing", [](DictionaryChanges&) {}, {"a - 1"}, {"a - 1"}},
      {"an added line goes last",
       [](DictionaryChanges& c) { c.added("n - 1"); },
       {"a - 1"},
       {"a - 1", "n - 1"}},
      {"an added line already there without regard to case",
       [](DictionaryChanges& c) { c.added("n - x"); },
       {"N - X"},
       {"N - X"}},
      {"a replacement lands on the line it replaced, wherever it is now",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"new - 0", "k - 1"},
       {"new - 0", "k - 2"}},
      {"the same entry changed there: this run's change wins",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"k - theirs"},
       {"k - 2"}},
      {"the entry gone there: added again",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"z - 0"},
       {"z - 0", "k - 2"}},
      {"only an emptied entry left with that key: added, as the command would",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"k - "},
       {"k - ", "k - 2"}},
      {"changed twice: the last change stays",
       [](DictionaryChanges& c) {
         // The second call names the line the first one made, which the file does not hold; the
         // two still end as one changed line.
         c.replaced("k - 1", "k - 2");
         c.replaced("k - 2", "k - 3");
       },
       {"k - 1"},
       {"k - 3"}},
      {"added, then changed",
       [](DictionaryChanges& c) {
         // The file gains only the final "n - 2"; the intermediate "n - 1" must not show up beside
         // it.
         c.added("n - 1");
         c.replaced("n - 1", "n - 2");
       },
       {"a - 0"},
       {"a - 0", "n - 2"}},
      {"a change back to what it was is no change",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 1"); },
       {"k - other"},
       {"k - other"}},
  };
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictionaryChanges changes;
    c.run(changes);
    // applyTo edits the list in place, so it gets a copy of the constant case.
    LineList lines = c.onDisk;
    changes.applyTo(lines, *codePage);
    EXPECT_EQ(lines, c.after);
  }
}

}  // namespace
}  // namespace qem

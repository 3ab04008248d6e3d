// A run's dictionary changes made again on a newer version of the file.

#include "core/dictionary_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qem {
namespace {

// Replays recorded dictionary changes over line lists that differ from what the run saw, then
// checks the text that reports the conflicts. Each case makes its calls on a fresh
// DictionaryChanges, applyTo edits a copy of the case's lines and returns the conflicts, and both
// the lines and the conflicts are compared with the case. The second test builds its conflicts by
// hand, so it checks the wording without going through applyTo.
TEST(DictionaryChanges, AreMadeAgainOnAnotherVersion) {
  struct Case {
    const char* name;
    std::function<void(DictionaryChanges&)> run;
    LineList onDisk;
    LineList after;
    // Empty by default, and still compared: a case that leaves it out demands that no conflict is
    // reported.
    std::vector<ChangeConflict> conflicts = {};
  };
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
      {"the same entry changed there: this run's change wins, and it is a conflict",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"k - theirs"},
       {"k - 2"},
       {{"k", "k - theirs", "k - 2"}}},
      {"the same change made there: no conflict",
       [](DictionaryChanges& c) { c.replaced("k - 1", "k - 2"); },
       {"k - 2"},
       {"k - 2"}},
      {"the same key added there too: one line, the run's, and a conflict (no dead duplicate)",
       [](DictionaryChanges& c) { c.added("n - mine"); },
       {"a - 0", "n - theirs", "z - 1"},
       {"a - 0", "n - mine", "z - 1"},
       {{"n", "n - theirs", "n - mine"}}},
      {"the same line added there without regard to case: kept, no conflict",
       [](DictionaryChanges& c) { c.added("n - mine"); },
       {"n - MINE"},
       {"n - MINE"}},
      {"added behind a line with its key that this run saw: added behind it again",
       [](DictionaryChanges& c) { c.added("k - 2", "k - 1"); },
       {"k - 1"},
       {"k - 1", "k - 2"}},
      {"an empty key meets no entry",
       [](DictionaryChanges& c) { c.added(" - x"); },
       {"no separator"},
       {"no separator", " - x"}},
      {"changed twice over another change: one conflict, with the last line",
       [](DictionaryChanges& c) {
         // The calls chain: the second replaces the line that the first put in. The list holds
         // neither "k - 1" nor "k - 2", so both steps meet "k - theirs", yet one conflict is
         // expected and its last field is "k - 3", not the passing "k - 2".
         c.replaced("k - 1", "k - 2");
         c.replaced("k - 2", "k - 3");
       },
       {"k - theirs"},
       {"k - 3"},
       {{"k", "k - theirs", "k - 3"}}},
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
         // The same two calls, but the list still holds "k - 1", the line replaced first. It ends
         // as "k - 3" with no conflict and no "k - 2" left over.
         c.replaced("k - 1", "k - 2");
         c.replaced("k - 2", "k - 3");
       },
       {"k - 1"},
       {"k - 3"}},
      {"added, then changed",
       [](DictionaryChanges& c) {
         // The line changed here is this run's own addition and is not in the list. One line "n -
         // 2" goes last; "n - 1" must not appear, nor a conflict for it.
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
    // applyTo changes the list it is given and the cases are const, so it gets a copy.
    LineList lines = c.onDisk;
    const std::vector<ChangeConflict> conflicts = changes.applyTo(lines, *codePage);
    EXPECT_EQ(lines, c.after);
    // Must stop the test on a mismatch: the loop below indexes c.conflicts up to the size of the
    // result, and a longer result would read past its end.
    ASSERT_EQ(conflicts.size(), c.conflicts.size());
    for (std::size_t i = 0; i < conflicts.size(); ++i) {
      EXPECT_EQ(conflicts[i].key, c.conflicts[i].key);
      EXPECT_EQ(conflicts[i].theirs, c.conflicts[i].theirs);
      EXPECT_EQ(conflicts[i].ours, c.conflicts[i].ours);
    }
  }
}

TEST(DictionaryChanges, TheConflictsMessageNamesTheFileAndTheKeys) {
  // Only the key and the line found in the file are quoted. The third field, such as "k - 2", is
  // passed in but does not appear in the text.
  EXPECT_EQ(ChangeConflictsMessage("/q/dic.txt", {{"k", "k - theirs", "k - 2"},
                                                  {"^mgr", "^mgr - boss", "^mgr - manager"}}),
            "Dictionary saved to /q/dic.txt; entries changed elsewhere since the start now hold "
            "this run's change: k (was \"k - theirs\"), ^mgr (was \"^mgr - boss\")");
  std::vector<ChangeConflict> many;
  // Twelve conflicts, k0 to k11, are more than the message spells out: it names k0 to k9 and
  // counts the other two, 12 - 10 = 2.
  for (int i = 0; i < 12; ++i) {
    const std::string key = "k" + std::to_string(i);
    many.push_back({key, key + " - a", key + " - b"});
  }
  const std::string message = ChangeConflictsMessage("dic.txt", many);
  EXPECT_TRUE(message.ends_with("k9 (was \"k9 - a\"), and 2 more")) << message;
  // k10 is the first key left out. Looking for "k1" would not do, as k1 itself is among the ten
  // named.
  EXPECT_EQ(message.find("k10"), std::string::npos);
}

}  // namespace
}  // namespace qem

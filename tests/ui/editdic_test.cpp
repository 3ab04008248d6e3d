/*
 * Drives EditDictionaryEntry with a scripted dialog and checks both ends of it: what the fields
 * showed on opening, and what the list became. The selection goes into the key field as it stands.
 * A line with exactly that key and a non-empty replacement opens edit mode, where the key is
 * read-only and Ok rewrites that line; otherwise add mode opens with an empty replacement, and Ok
 * appends a line unless one equal without case is there. The user's part is a function given to
 * the fake dialog before the command runs; without it the dialog ends in Cancel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "fakes.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "ui/editdic.h"

namespace qem {
namespace {

using testing::FakeEntryDialog;

// One run of Edit Dictionary: the list and selection before, what the user
// does in the dialog, and what the dialog showed and the list became.
struct EntryCase {
  const char* name;
  LineList before;
  // Expected in the key field byte for byte, trailing spaces included.
  std::string selection;
  // The user's part: result, and the text typed into the fields (nullopt: left as shown).
  ModalResult result;
  // Leave this nullopt in rows that expect edit mode: the fake field takes text even while it is
  // read-only, so a typed key there would act out something the flag is meant to rule out.
  std::optional<std::string> typedKey;
  std::optional<std::string> typedReplacement;
  // Expected.
  bool keyReadOnly;  // edit mode
  // What the replacement field holds on opening, before anything is typed; empty in the add mode
  // rows.
  std::string shownReplacement;
  EntryOutcome outcome;
  // For Present and Cancelled this equals `before`, since neither outcome may touch the list.
  LineList after;
};

// Finding a key and refusing a duplicate compare differently. With "abc - x" in the list and "ABC"
// selected, the exact search finds nothing, so add mode opens; typing "x" makes "ABC - x", which
// equals the old line without case and gives Present, while "z" makes a new line. The replacement
// starts three characters after the start of the separator: "abc  -  y" with key "abc " leaves "
// y", and writing both back gives the same line. A line without a separator counts as having an
// empty key and loses its first two characters, so "nosep" shows "sep".
const EntryCase kEntryCases[] = {
    {"the key is found letter case included",
     {"ABC - x", "abc - y"},
     "abc",
     ModalResult::Ok,
     std::nullopt,
     "z",
     true,
     "y",
     EntryOutcome::Replaced,
     {"ABC - x", "abc - z"}},
    {"edit mode confirmed unchanged rewrites the line",
     {"abc  -  y"},
     "abc ",
     ModalResult::Ok,
     std::nullopt,
     std::nullopt,
     true,
     " y",
     EntryOutcome::Replaced,
     {"abc  -  y"}},
    {"an emptied replacement keeps the key",
     {"abc - y"},
     "abc",
     ModalResult::Ok,
     std::nullopt,
     "",
     true,
     "y",
     EntryOutcome::Replaced,
     {"abc - "}},
    {"a key found only in another case opens add mode",
     {"ABC - x"},
     "abc",
     ModalResult::Ok,
     std::nullopt,
     "q",
     false,
     "",
     EntryOutcome::Added,
     {"ABC - x", "abc - q"}},
    {"add mode: a line equal without case is not added",
     {"abc - x"},
     "ABC",
     ModalResult::Ok,
     std::nullopt,
     "x",
     false,
     "",
     EntryOutcome::Present,
     {"abc - x"}},
    {"add mode: a new replacement is appended",
     {"abc - x"},
     "ABC",
     ModalResult::Ok,
     std::nullopt,
     "z",
     false,
     "",
     EntryOutcome::Added,
     {"abc - x", "ABC - z"}},
    {"add mode: another key typed is appended after an existing one",
     {"k - v"},
     "zz",
     ModalResult::Ok,
     "k",
     "w",
     false,
     "",
     EntryOutcome::Added,
     {"k - v", "k - w"}},
    {"a found line with an empty replacement opens add mode",
     {"abc - "},
     "abc",
     ModalResult::Ok,
     std::nullopt,
     "q",
     false,
     "",
     EntryOutcome::Added,
     {"abc - ", "abc - q"}},
    {"nothing selected, a line starting with the separator is found",
     {"a - b", " - rep"},
     "",
     ModalResult::Ok,
     std::nullopt,
     "new",
     true,
     "rep",
     EntryOutcome::Replaced,
     {"a - b", " - new"}},
    {"nothing selected, a line without separator is found",
     {"nosep"},
     "",
     ModalResult::Ok,
     std::nullopt,
     "new",
     true,
     "sep",
     EntryOutcome::Replaced,
     {" - new"}},
    {"nothing selected, an empty line has an empty replacement",
     {"", "x - y"},
     "",
     ModalResult::Ok,
     std::nullopt,
     "r",
     false,
     "",
     EntryOutcome::Added,
     {"", "x - y", " - r"}},
    {"nothing selected and no empty key",
     {"a - b"},
     "",
     ModalResult::Ok,
     std::nullopt,
     "r",
     false,
     "",
     EntryOutcome::Added,
     {"a - b", " - r"}},
    {"a key holding the separator is stored as typed",
     {},
     "",
     ModalResult::Ok,
     "a - b",
     "c",
     false,
     "",
     EntryOutcome::Added,
     {"a - b - c"}},
    {"the first of two equal keys is edited",
     {"k - 1", "k - 2"},
     "k",
     ModalResult::Ok,
     std::nullopt,
     "3",
     true,
     "1",
     EntryOutcome::Replaced,
     {"k - 3", "k - 2"}},
    {"cancel in edit mode",
     {"abc - y"},
     "abc",
     ModalResult::Cancel,
     std::nullopt,
     "changed",
     true,
     "y",
     EntryOutcome::Cancelled,
     {"abc - y"}},
    {"cancel in add mode",
     {"abc - y"},
     "new",
     ModalResult::Cancel,
     "other",
     "changed",
     false,
     "",
     EntryOutcome::Cancelled,
     {"abc - y"}},
};

// Each row gets its own dialog, form and list, so no row depends on the ones before it and rows
// can be reordered or added freely.
TEST(EditDictionaryEntry, EditAndAddModes) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.name);
    FakeEntryDialog dialog;
    // Capturing the row by reference is enough, as the dialog calls this while the command below
    // is running, within the same turn of the loop.
    dialog.user = [&](LineEdit& key, LineEdit& replacement) {
      if (c.typedKey) key.setText(*c.typedKey);
      if (c.typedReplacement) replacement.setText(*c.typedReplacement);
      return c.result;
    };
    TForm2 form2(dialog);
    // The command changes the list in place, so it works on a copy and the row keeps its starting
    // lines.
    LineList dicList = c.before;

    EXPECT_EQ(EditDictionaryEntry(dicList, c.selection, form2, *codePage), c.outcome);

    // This has to stop the test when it fails, because the lines below index the first snapshot.
    // It also proves that the dialog opens once per command, on Cancel as well.
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].key, c.selection);
    EXPECT_EQ(dialog.shown[0].replacement, c.shownReplacement);
    EXPECT_EQ(dialog.shown[0].keyReadOnly, c.keyReadOnly);
    EXPECT_EQ(dicList, c.after);
  }
}

// A line holding CR or LF would read back from "dic.txt" as other lines:
// the dialog still shows the selection exactly, but Ok changes nothing.
TEST(EditDictionaryEntry, OkRefusesALineBreakInEitherField) {
  struct BreakCase {
    const char* name;
    LineList before;
    std::string selection;
    std::optional<std::string> typedKey;
    // Not optional as in the table above: the rows with a break in the selection or key type a
    // plain "x" here, so that break is the one reason for Ok to fail.
    std::string typedReplacement;
  };
  // The break arrives by each way into an entry: the selection, a typed key, and the replacement
  // in both modes. CR LF, a lone LF and a lone CR all count, also at the end of the text, as in
  // "k\r".
  const BreakCase cases[] = {
      {"a selection across lines, CR LF", {"a - b"}, "ab\r\ncd", std::nullopt, "x"},
      {"a selection across lines, a lone LF", {}, "ab\ncd", std::nullopt, "x"},
      {"a key typed with a CR", {}, "", "k\r", "x"},
      {"a replacement with a line break in add mode", {}, "k", std::nullopt, "x\ny"},
      {"a replacement with a line break in edit mode", {"k - v"}, "k", std::nullopt, "w\r\n"},
  };
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEntryDialog dialog;
    dialog.user = [&](LineEdit& key, LineEdit& replacement) {
      if (c.typedKey) key.setText(*c.typedKey);
      replacement.setText(c.typedReplacement);
      return ModalResult::Ok;
    };
    TForm2 form2(dialog);
    LineList dicList = c.before;
    // Passed along to show that a refused Ok records no change either, besides leaving the list
    // alone.
    DictionaryChanges changes;
    try {
      EditDictionaryEntry(dicList, c.selection, form2, *codePage, &changes);
      // Reached only if the command returns normally. It records the failure without leaving the
      // test, so the checks below still report what happened to the list.
      ADD_FAILURE() << "Ok took a line break";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Dictionary entries cannot hold line breaks");
    }
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_EQ(dialog.shown[0].key, c.selection);
    EXPECT_EQ(dicList, c.before);
    EXPECT_TRUE(changes.empty());
  }
}

// The bytes C0 C1 C2 are the capitals of E0 E1 E2 in code page 1251. They differ as bytes, so add
// mode opens; with "x" typed, the new line equals the old one only if case is folded by the code
// page. Folding ASCII letters alone would miss this and append a second line.
TEST(EditDictionaryEntry, AddModeComparesByTheLocale) {
  const std::unique_ptr<CodePage> cyrillic = MakeCodePage("1251", "ru");
  LineList dicList{"\xE0\xE1\xE2 - x"};  // lower-case a, be, ve
  FakeEntryDialog dialog;
  dialog.user = [](LineEdit&, LineEdit& replacement) {
    replacement.setText("x");
    return ModalResult::Ok;
  };
  TForm2 form2(dialog);

  EXPECT_EQ(EditDictionaryEntry(dicList, "\xC0\xC1\xC2", form2, *cyrillic), EntryOutcome::Present);
  EXPECT_EQ(dicList, LineList{"\xE0\xE1\xE2 - x"});
}

// Both commands share one form and one dialog. The first leaves the key read-only and "y" in the
// replacement field, so the second must reset both when it opens add mode.
TEST(EditDictionaryEntry, TheDialogKeepsNothingOfTheLastCommand) {
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  LineList dicList{"abc - y"};
  // No user function is set, so both runs end in Cancel and the list stays the same for the second
  // one.
  FakeEntryDialog dialog;
  TForm2 form2(dialog);
  EditDictionaryEntry(dicList, "abc", form2, *codePage);  // edit mode, cancelled
  EditDictionaryEntry(dicList, "new", form2, *codePage);  // then add mode

  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_TRUE(dialog.shown[0].keyReadOnly);
  EXPECT_FALSE(dialog.shown[1].keyReadOnly);
  EXPECT_EQ(dialog.shown[1].replacement, "");
}

}  // namespace
}  // namespace qem

#pragma once
// The entry dialog (TForm2) and the Edit Dictionary command's logic: the key
// is looked up byte for byte, letter case included; a new line is added only
// when no line equals it without regard to case under the user's locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dictionary_changes.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "ui/entry_dialog.h"

namespace qem {

// The entry dialog: it keeps nothing between commands but its two fields and
// the read-only state of the first.
class TForm2 {
 public:
  explicit TForm2(EntryDialog& dialog)
      : Edit1(dialog.keyEdit()), Edit2(dialog.replacementEdit()), dialog_(dialog) {}

  LineEdit& Edit1;  // the key, "QEM string"
  LineEdit& Edit2;  // the replacement, "Text string"

  ModalResult ShowModal() { return dialog_.showModal(); }

 private:
  EntryDialog& dialog_;
};

enum class EntryMode {
  Edit,  // a line with this key and a non-empty replacement: change its replacement
  Add,   // no such line: add a new one
};

// What the dialog opens with for a selection.
struct EntryPlan {
  EntryMode mode;
  std::string key;                   // Edit1: the selection as it is
  std::string replacement;           // Edit2: the found line's replacement, or ""
  std::optional<std::size_t> index;  // the line found by key, if any
};

// Looks the selection up as a key (byte for byte, first match) and decides
// the mode: Edit when the found line's replacement is not empty, else Add.
EntryPlan PlanDictionaryEntry(const LineList& dicList, std::string_view selection,
                              const CodePage& codePage);

enum class EntryOutcome {
  Cancelled,  // the list is unchanged
  Replaced,   // the remembered line was replaced
  Added,      // a new line was appended
  Present,    // add mode, but an equal line (ignoring case) was there: unchanged
};

// Shown when Ok is pressed on a key or replacement holding CR or LF: such a
// line would come back from "dic.txt" as other lines than the one made.
inline constexpr std::string_view kEntryHoldsLineBreak =
    "Dictionary entries cannot hold line breaks";

// Applies a confirmed dialog: in edit mode the remembered line becomes
// key " - " replacement; in add mode that line is appended when absent.
// A key or replacement holding a line break changes nothing and throws
// Error(kEntryHoldsLineBreak). What changed is also noted in `changes`.
EntryOutcome ApplyDictionaryEntry(LineList& dicList, const EntryPlan& plan, std::string_view key,
                                  std::string_view replacement, const CodePage& codePage,
                                  DictionaryChanges* changes = nullptr);

// The whole command: fills the dialog from the plan (the selection exactly as
// it is), sets Edit1 read-only in edit mode, shows it modally, and applies
// the fields on Ok.
EntryOutcome EditDictionaryEntry(LineList& dicList, std::string_view selection, TForm2& form2,
                                 const CodePage& codePage, DictionaryChanges* changes = nullptr);

}  // namespace qem

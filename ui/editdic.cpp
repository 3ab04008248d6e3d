/*
 * Turns the selected text into a change of the dictionary list, made only once the user confirms
 * the dialog. EditDictionaryEntry gets a plan that fills the fields, then applies the same plan
 * with the fields as edited. The plan remembers a position and not the line itself, so the list
 * must keep its order while the dialog is open.
 */
#include "ui/editdic.h"

#include "core/dictionary.h"
#include "platform/errors.h"

namespace qem {
namespace {

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

EntryPlan PlanDictionaryEntry(const LineList& dicList, std::string_view selection,
                              const CodePage& codePage) {
  EntryPlan plan{EntryMode::Add, std::string(selection), {}, std::nullopt};
  if (std::optional<KeyMatch> match = FindByKey(dicList, selection, codePage)) {
    plan.index = match->index;
    plan.replacement = std::move(match->replacement);
  }
  // A found line with an empty replacement opens add mode, like no line at all.
  if (!plan.replacement.empty()) plan.mode = EntryMode::Edit;
  return plan;
}

EntryOutcome ApplyDictionaryEntry(LineList& dicList, const EntryPlan& plan, std::string_view key,
                                  std::string_view replacement, const CodePage& codePage,
                                  DictionaryChanges* changes) {
  // Checked before the first change, so that a throw leaves both the list and `changes` as they
  // were.
  if (HoldsLineBreak(key) || HoldsLineBreak(replacement)) {
    throw Error(ErrorKind::EntryHoldsLineBreak, kEntryHoldsLineBreak);
  }
  std::string line = MakeDictionaryLine(key, replacement);
  if (plan.mode == EntryMode::Edit) {
    // PlanDictionaryEntry sets the index whenever it chooses this mode, for a non-empty
    // replacement comes only from a match. A plan without an index throws here.
    std::string& target = dicList.at(plan.index.value());
    // Noted before the move below, while `target` still holds the old line.
    if (changes != nullptr) changes->replaced(target, line);
    target = std::move(line);
    return EntryOutcome::Replaced;
  }
  // The line the new one's key finds before it is added, if any.
  std::string shadowing;
  // Has to come before AddIfAbsent, after which the new line itself could be the one found.
  if (const auto found = FindByKey(dicList, key, codePage); found && !found->replacement.empty()) {
    shadowing = dicList[found->index];
  }
  if (!AddIfAbsent(dicList, line, codePage)) return EntryOutcome::Present;
  if (changes != nullptr) changes->added(std::move(line), std::move(shadowing));
  return EntryOutcome::Added;
}

EntryOutcome EditDictionaryEntry(LineList& dicList, std::string_view selection, TForm2& form2,
                                 const CodePage& codePage, DictionaryChanges* changes) {
  const EntryPlan plan = PlanDictionaryEntry(dicList, selection, codePage);
  form2.Edit1.setText(plan.key);
  form2.Edit2.setText(plan.replacement);
  form2.Edit1.setReadOnly(plan.mode == EntryMode::Edit);
  if (form2.ShowModal() != ModalResult::Ok) return EntryOutcome::Cancelled;
  return ApplyDictionaryEntry(dicList, plan, form2.Edit1.text(), form2.Edit2.text(), codePage,
                              changes);
}

}  // namespace qem

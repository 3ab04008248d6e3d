#include "ui/editdic.h"

#include "core/dictionary.h"

namespace qem {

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
                                  std::string_view replacement, const CodePage& codePage) {
  std::string line = MakeDictionaryLine(key, replacement);
  if (plan.mode == EntryMode::Edit) {
    dicList.at(plan.index.value()) = std::move(line);
    return EntryOutcome::Replaced;
  }
  return AddIfAbsent(dicList, line, codePage) ? EntryOutcome::Added : EntryOutcome::Present;
}

EntryOutcome EditDictionaryEntry(LineList& dicList, std::string_view selection, TForm2& form2,
                                 const CodePage& codePage) {
  const EntryPlan plan = PlanDictionaryEntry(dicList, selection, codePage);
  form2.Edit1.setText(plan.key);
  form2.Edit2.setText(plan.replacement);
  form2.Edit1.setReadOnly(plan.mode == EntryMode::Edit);
  if (form2.ShowModal() != ModalResult::Ok) return EntryOutcome::Cancelled;
  return ApplyDictionaryEntry(dicList, plan, form2.Edit1.text(), form2.Edit2.text(), codePage);
}

}  // namespace qem

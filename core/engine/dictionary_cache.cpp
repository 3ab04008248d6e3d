#include "core/engine/dictionary_cache.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dictionary.h"
#include "platform/errors.h"

namespace qem {
namespace {

// The code pages the kept dictionaries refer to, one per number and case
// rules, made once and kept (making one is costly; there are few).
const CodePage* OwnCodePage(const CodePage& like) {
  static std::vector<std::unique_ptr<CodePage>> pages;
  for (const auto& page : pages) {
    if (page->number() == like.number() && page->language() == like.language()) return page.get();
  }
  try {
    pages.push_back(MakeCodePage(std::to_string(like.number()), like.language()));
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::UnknownCodePage) throw;
    return nullptr;
  }
  return pages.back().get();
}

bool SameDictionary(const FastDictionary& fast, const LineList& dictionary,
                    const CodePage& codePage) {
  const CodePage& kept = fast.codePage();
  if (kept.number() != codePage.number() || kept.language() != codePage.language() ||
      kept.kind() != codePage.kind() || fast.entries().size() != dictionary.size()) {
    return false;
  }
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const DictionaryEntry entry = SplitDictionaryLine(dictionary[i], codePage);
    const CompiledEntry& compiled = fast.entries()[i];
    if (entry.key != compiled.key || entry.replacement != compiled.replacement) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const FastDictionary> SharedFastDictionary(const LineList& dictionary,
                                                           const CodePage& codePage,
                                                           const std::optional<TextExtent>& text) {
  static std::mutex mutex;
  static std::shared_ptr<const FastDictionary> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  if (kept && SameDictionary(*kept, dictionary, codePage)) {
    // A compiled automaton serves any text; one without serves those it was chosen for.
    if (kept->keySearch() == KeySearch::Automaton ||
        ChooseKeySearch(kept->entries(), text) == KeySearch::Direct) {
      return kept;
    }
  }
  kept.reset();  // before compiling the new one: only one in memory at a time
  const CodePage* own = OwnCodePage(codePage);
  if (own == nullptr || own->kind() != codePage.kind()) {
    // A code page the factory does not know: compiled for this call only.
    return std::make_shared<const FastDictionary>(dictionary, codePage, text);
  }
  kept = std::make_shared<const FastDictionary>(dictionary, *own, text);
  return kept;
}

}  // namespace qem

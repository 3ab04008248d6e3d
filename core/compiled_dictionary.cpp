/*
 * Turns each dictionary line into an entry with its own strings at the same index, keeping lines
 * with an empty key, so entry and line indexes agree.
 */
#include "core/compiled_dictionary.h"

#include "core/dictionary.h"

namespace qem {

CompiledDictionary::CompiledDictionary(const LineList& dictionary, const CodePage& codePage)
    : codePage_(codePage) {
  entries_.reserve(dictionary.size());
  for (const auto& line : dictionary) {
    const DictionaryEntry entry = SplitDictionaryLine(line, codePage);
    entries_.push_back(CompiledEntry{std::string(entry.key), codePage.upper(entry.key),
                                     std::string(entry.replacement)});
  }
}

}  // namespace qem

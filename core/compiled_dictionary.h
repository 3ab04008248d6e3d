#pragma once
// A dictionary split and upper-cased once for a whole conversion: what the
// reference and the fast engine both start from.

#include <string>
#include <vector>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

struct CompiledEntry {
  std::string key;          // as written
  std::string upperKey;     // locale upper-cased
  std::string replacement;  // as written
};

class CompiledDictionary {
 public:
  CompiledDictionary(const LineList& dictionary, const CodePage& codePage);
  const std::vector<CompiledEntry>& entries() const { return entries_; }
  const CodePage& codePage() const { return codePage_; }

 private:
  const CodePage& codePage_;
  std::vector<CompiledEntry> entries_;
};

}  // namespace qem

#include <windows.h>

#include <string>

#include "platform/program.h"

namespace qem {

std::string ProgramFileName() {
  // GetModuleFileNameA fills the whole buffer when the name does not fit.
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

std::string DefaultDictionaryFileName() { return DictionaryFileNameFor(ProgramFileName(), "\\:"); }

}  // namespace qem

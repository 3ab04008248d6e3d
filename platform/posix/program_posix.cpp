/*
 * Reads the running program's path from the kernel and builds the dictionary's name from it.
 */
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/program.h"

namespace qem {

std::string ProgramFileName() {
  std::string name(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
    if (length < 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot find the program's file");
    }
    // readlink cuts a long path silently, so a result filling all 256 bytes may be incomplete and
    // is read again with 512.
    if (static_cast<std::size_t>(length) < name.size()) {
      name.resize(static_cast<std::size_t>(length));
      return name;
    }
    name.resize(name.size() * 2);
  }
}

std::string DefaultDictionaryFileName() { return DictionaryFileNameFor(ProgramFileName(), "/"); }

}  // namespace qem

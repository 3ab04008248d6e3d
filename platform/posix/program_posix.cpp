#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/program.h"
#include "platform/program_system.h"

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

namespace program_system {
namespace {

// $HOME, or the home the user database gives when it is unset.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid());
      user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
    return user->pw_dir;
  }
  return {};
}

}  // namespace

const std::string_view kSeparator = "/";
const std::string_view kSeparators = "/";

bool Exists(const std::string& fileName) {
  struct stat info;
  return ::lstat(fileName.c_str(), &info) == 0;
}

bool FolderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

// $XDG_CONFIG_HOME when it is an absolute name (a relative one is to be
// ignored), else ~/.config.
std::string ConfigurationFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return config;
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::uint64_t ThisProcessId() { return static_cast<std::uint64_t>(::getpid()); }

// link() never replaces a file that appeared meanwhile, as rename() would.
bool NameWithoutReplacing(const std::string& from, const std::string& to) {
  const int linked = ::link(from.c_str(), to.c_str());
  const int failure = errno;
  ::unlink(from.c_str());
  if (linked == 0) return true;
  if (failure == EEXIST) return false;
  errno = failure;
  ThrowCannotCreateFile(to);
}

}  // namespace program_system
}  // namespace qem

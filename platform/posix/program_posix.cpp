#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/program.h"

namespace qem {
namespace {

std::string FolderOf(const std::string& fileName) {
  const std::size_t cut = fileName.rfind('/');
  return cut == std::string::npos ? "." : fileName.substr(0, cut == 0 ? 1 : cut);
}

bool Exists(const std::string& fileName) {
  struct stat info;
  return ::lstat(fileName.c_str(), &info) == 0;
}

// $HOME, or the home the user database gives when it is unset.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid());
      user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/') {
    return user->pw_dir;
  }
  return {};
}

// $XDG_CONFIG_HOME when it is an absolute name (a relative one is to be
// ignored), else ~/.config.
std::string ConfigFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return config;
  }
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

}  // namespace

std::string ProgramFileName() {
  std::string name(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
    if (length < 0) {
      throw std::system_error(errno, std::generic_category(), "Cannot find the program's file");
    }
    if (static_cast<std::size_t>(length) < name.size()) {
      name.resize(static_cast<std::size_t>(length));
      return name;
    }
    name.resize(name.size() * 2);
  }
}

DictionaryPlaces DictionaryPlacesOfThisProgram() {
  DictionaryPlaces places;
  const std::string program = ProgramFileName();
  const std::string folder = FolderOf(program);
  places.besideProgram = DictionaryFileNameFor(program, "/");
  places.besideExists = Exists(places.besideProgram);
  places.folderWritable = ::access(folder.c_str(), W_OK) == 0;
  const std::string config = ConfigFolder();
  if (!config.empty()) places.users = config + "/qem2txt/dic.txt";
  places.example = FolderOf(folder) + "/share/qem2txt/dic.txt";
  places.exampleExists = Exists(places.example);
  return places;
}

bool CreateFileOnce(const std::string& fileName, std::string_view bytes) {
  if (Exists(fileName)) return false;
  // Written whole under a name of our own first, then linked to its name:
  // link() never replaces a file that appeared meanwhile.
  const std::string temporary =
      FolderOf(fileName) + "/" +
      OwnFilePrefix(OwnFileBase(fileName), OwnFileKind::kTemporary, {}, ::getpid()) +
      OwnFileRandomPart();
  WriteWholeFile(temporary, bytes);
  const int linked = ::link(temporary.c_str(), fileName.c_str());
  const int failure = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) return true;
  if (failure == EEXIST) return false;
  errno = failure;
  ThrowCannotCreateFile(fileName);
}

}  // namespace qem

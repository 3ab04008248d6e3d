#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/own_files.h"

namespace qem::posix {
namespace {

constexpr std::string_view kTemporaryMarker = ".qem2txt-tmp-";
constexpr std::string_view kBackupMarker = ".qem2txt-backup-";
constexpr std::string_view kKeptMarker = ".qem2txt-old-";
constexpr std::size_t kRandomLength = 8;

// The folder of `target` ("" or ending in '/') and the part of its name that
// our names carry, short enough for the usual 255-byte limit.
struct NameParts {
  std::string folder;
  std::string base;
};

NameParts PartsOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return {target.substr(0, start), target.substr(start, 180)};
}

std::string RandomPart() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string part(kRandomLength, ' ');
  for (char& c : part) c = kLetters[pick(random)];
  return part;
}

// The user's temporary folder, ending in '/'.
std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string Identity(const struct stat& info) {
  return std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
}

// True while `name` is the file open as `fd`.
bool NamesFile(const std::string& name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates `prefix` + random, locked; retries on a name already taken.
int CreateLocked(const std::string& prefix, int flags, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + RandomPart();
    const int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Locked while this process works with it, so that no other save takes
    // it for an abandoned one.
    ::flock(fd, LOCK_EX);
    if (NamesFile(name, fd)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Takes a decimal number off the front of `text` up to the next '-'.
std::optional<unsigned long long> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  unsigned long long value = 0;
  while (digits < text.size() && digits < 20 &&
         std::isdigit(static_cast<unsigned char>(text[digits]))) {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= text.size() || text[digits] != '-') return std::nullopt;
  text.remove_prefix(digits + 1);
  return value;
}

// What an entry's name says of it, when it is one of our names for `base`.
struct OwnName {
  bool backup = false;
  std::string identity;  // backups: "<device>-<inode>"
  pid_t maker = 0;
};

std::optional<OwnName> ReadOwnName(std::string_view name, std::string_view base) {
  if (!name.starts_with('.') || name.substr(1, base.size()) != base) return std::nullopt;
  name.remove_prefix(1 + base.size());
  OwnName own;
  if (name.starts_with(kBackupMarker)) {
    own.backup = true;
    name.remove_prefix(kBackupMarker.size());
    const std::string_view rest = name;
    const auto device = TakeNumber(name);
    const auto inode = device ? TakeNumber(name) : std::nullopt;
    if (!inode) return std::nullopt;
    own.identity = std::string(rest.substr(0, rest.size() - name.size() - 1));
  } else if (name.starts_with(kTemporaryMarker)) {
    name.remove_prefix(kTemporaryMarker.size());
  } else {
    return std::nullopt;
  }
  const auto pid = TakeNumber(name);
  if (!pid || *pid == 0 || *pid > 0x7fffffffULL || name.size() != kRandomLength)
    return std::nullopt;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  own.maker = static_cast<pid_t>(*pid);
  return own;
}

// Only a process that is certainly gone gives up its files; one we may not
// signal (another user's) still runs.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes our abandoned files for `base` in `folder`. With `identity`, only
// backups of that file (a shared temporary folder holds others' too).
void RemoveAbandonedIn(const std::string& folder, const std::string& base,
                       const std::string* identity) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const auto own = ReadOwnName(entry->d_name, base);
    if (!own || (identity != nullptr && (!own->backup || own->identity != *identity))) continue;
    if (!ProcessIsGone(own->maker)) continue;
    const std::string name = folder + entry->d_name;
    FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was locked: the name may have moved on meanwhile.
    if (NamesFile(name, file.get())) ::unlink(name.c_str());
  }
  ::closedir(dir);
}

}  // namespace

int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name) {
  const NameParts parts = PartsOf(target);
  const std::string prefix = parts.folder + "." + parts.base + std::string(kTemporaryMarker) +
                             std::to_string(::getpid()) + "-";
  return CreateLocked(prefix, O_WRONLY, mode, name);
}

int CreateBackupFor(const std::string& target, const struct stat& info, std::string& name) {
  const NameParts parts = PartsOf(target);
  const std::string own = "." + parts.base + std::string(kBackupMarker) + Identity(info) + "-" +
                          std::to_string(::getpid()) + "-";
  const int fd = CreateLocked(parts.folder + own, O_RDWR, 0600, name);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
  return CreateLocked(TemporaryFolder() + own, O_RDWR, 0600, name);
}

std::string KeepBackup(const std::string& backupName, const std::string& target) {
  const std::size_t slash = backupName.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : backupName.substr(0, slash + 1);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string kept =
        folder + PartsOf(target).base + std::string(kKeptMarker) + RandomPart();
    // A new name only: link fails rather than replace anything there.
    if (::link(backupName.c_str(), kept.c_str()) == 0) {
      ::unlink(backupName.c_str());
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return backupName;
}

void RemoveAbandonedFilesOf(const std::string& target, const struct stat* old) {
  const NameParts parts = PartsOf(target);
  RemoveAbandonedIn(parts.folder, parts.base, nullptr);
  const std::string temporaryFolder = TemporaryFolder();
  if (temporaryFolder == parts.folder) return;
  // The file as it was before this save: a save by rename gives it a new inode.
  if (old != nullptr) {
    const std::string identity = Identity(*old);
    RemoveAbandonedIn(temporaryFolder, parts.base, &identity);
  }
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (old == nullptr || info.st_ino != old->st_ino || info.st_dev != old->st_dev)) {
    const std::string identity = Identity(info);
    RemoveAbandonedIn(temporaryFolder, parts.base, &identity);
  }
}

}  // namespace qem::posix

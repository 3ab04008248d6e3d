#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/own_file_names.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/own_files.h"

namespace qem::posix {
namespace {

// The folder of `target` ("" or ending in '/') and the part of its name that
// our names carry, short enough for the usual 255-byte limit.
struct NameParts {
  std::string folder;
  std::string base;
};

NameParts PartsOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return {target.substr(0, slash == std::string::npos ? 0 : slash + 1), OwnFileBase(target)};
}

// The user's temporary folder, ending in '/'.
std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string Identity(const struct stat& info) {
  return IdentityText(static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino));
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
    name = prefix + OwnFileRandomPart();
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

// Only a process that is certainly gone gives up its files; one we may not
// signal (another user's) still runs.
bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Calls `found(name, fd)` for each of our files for `base` in `folder`
// that is provably abandoned: its maker gone and its lock taken here (held
// while `found` runs, `fd` open for reading). With `identity`, only
// backups of that file (a shared temporary folder holds others' too).
template <typename Found>
void ForEachAbandonedIn(const std::string& folder, const std::string& base,
                        const std::string* identity, Found found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const auto own = ReadOwnFileName(entry->d_name, base);
    if (!own || own->maker > 0x7fffffff) continue;
    if (identity != nullptr && (own->kind != OwnFileKind::kBackup || own->identity != *identity)) {
      continue;
    }
    if (!ProcessIsGone(static_cast<pid_t>(own->maker))) continue;
    const std::string name = folder + entry->d_name;
    FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was locked: the name may have moved on meanwhile.
    if (NamesFile(name, file.get())) found(name, file.get());
  }
  ::closedir(dir);
}

void RemoveAbandonedIn(const std::string& folder, const std::string& base,
                       const std::string* identity) {
  ForEachAbandonedIn(folder, base, identity,
                     [](const std::string& name, int) { ::unlink(name.c_str()); });
}

}  // namespace

int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name) {
  const NameParts parts = PartsOf(target);
  const std::string prefix =
      parts.folder + OwnFilePrefix(parts.base, OwnFileKind::kTemporary, {}, ::getpid());
  return CreateLocked(prefix, O_WRONLY, mode, name);
}

int CreateBackupFor(const std::string& target, const struct stat& info, std::string& name) {
  const NameParts parts = PartsOf(target);
  const std::string own =
      OwnFilePrefix(parts.base, OwnFileKind::kBackup, Identity(info), ::getpid());
  const int fd = CreateLocked(parts.folder + own, O_RDWR, 0600, name);
  if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) return fd;
  return CreateLocked(TemporaryFolder() + own, O_RDWR, 0600, name);
}

std::string KeepBackup(const std::string& backupName, const std::string& target) {
  const std::size_t slash = backupName.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : backupName.substr(0, slash + 1);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string kept = folder + KeptBackupName(OwnFileBase(target));
    // A new name only: link fails rather than replace anything there.
    if (::link(backupName.c_str(), kept.c_str()) == 0) {
      ::unlink(backupName.c_str());
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return backupName;
}

bool RestoreAbandonedBackupOf(const std::string& target, int file, std::string& kept) {
  struct stat info {};
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const NameParts parts = PartsOf(target);
  const std::string identity = Identity(info);
  // Normally one; should kills have left several, the newest holds the
  // content the file had last.
  struct Backup {
    std::string name;
    std::shared_ptr<FileDescriptor> file;
    struct timespec modified {};
  };
  std::vector<Backup> backups;
  auto collect = [&](const std::string& name, int locked) {
    struct stat backupInfo {};
    if (::fstat(locked, &backupInfo) != 0) return;
    // The duplicate keeps the lock until the backup is dealt with.
    auto held = std::make_shared<FileDescriptor>(::fcntl(locked, F_DUPFD_CLOEXEC, 0));
    if (held->get() < 0) return;
    backups.push_back({name, std::move(held), backupInfo.st_mtim});
  };
  ForEachAbandonedIn(parts.folder, parts.base, &identity, collect);
  const std::string temporaryFolder = TemporaryFolder();
  if (temporaryFolder != parts.folder) {
    ForEachAbandonedIn(temporaryFolder, parts.base, &identity, collect);
  }
  if (backups.empty()) return true;
  auto newer = [](const Backup& a, const Backup& b) {
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec < b.modified.tv_sec
                                                  : a.modified.tv_nsec < b.modified.tv_nsec;
  };
  const Backup& newest = *std::max_element(backups.begin(), backups.end(), newer);
  struct stat backupInfo {};
  if (::fstat(newest.file->get(), &backupInfo) != 0 ||
      !CopyContent(newest.file->get(), file, backupInfo.st_size)) {
    kept = KeepBackup(newest.name, target);
    return false;
  }
  // Removed only once the file holds the old content again, so that a kill
  // meanwhile leaves the backup for the next start.
  for (const Backup& backup : backups) {
    if (NamesFile(backup.name, backup.file->get())) ::unlink(backup.name.c_str());
  }
  return true;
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

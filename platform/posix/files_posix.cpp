// Files on POSIX systems.
//
// Readers cannot keep other programs from writing a file here (locks are
// only advisory). A regular file is saved by renaming a complete temporary
// file over it whenever the new file can be given everything the old one
// had, so a reader never sees it half-written; otherwise it is written in
// place with a backup of the old content at hand (see docs/reliability.md).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/own_files.h"

namespace qem {

struct InputFile::Handle {
  int fd = -1;
  std::size_t sizeHint = 0;
};

namespace {

using posix::FileDescriptor;

void WriteToDevice(const std::string& fileName, std::string_view bytes) {
  FileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) ThrowCannotCreateFile(fileName);
  if (!posix::WriteAll(file.get(), bytes) || !file.close()) ThrowSystemFailure(kStreamWriteError);
}

// The file a dangling symbolic link names, so that creating it keeps the link.
std::string FollowDanglingLinks(const std::string& fileName) {
  std::string path = fileName;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) {
      target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

void FlushFolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename has happened; a folder that cannot be flushed does not undo it.
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Writes `bytes` to a temporary file beside `target` and renames it over
// `target`. `old` describes the file being replaced, if there is one; the
// new file then gets everything the old one had. Returns false, having
// changed nothing, when the old file cannot be replaced that way without a
// loss (the folder takes no new file; the owner, group, ACL or an extended
// attribute cannot be given to a new file): then it must be written in place.
bool ReplaceByRename(const std::string& fileName, const std::string& target, std::string_view bytes,
                     const struct stat* old) {
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;
    ThrowCannotCreateFile(fileName);
  }
  std::string tempName;
  // A signal that ends the program from the registration on removes the
  // temporary file; until then it waits.
  std::optional<SignalsHeld> held(std::in_place);
  // A new file gets 0666 less the umask, as any created file; a replacement
  // starts private and then takes the old file's attributes.
  FileDescriptor temp(posix::CreateTemporaryFor(target, old != nullptr ? 0600 : 0666, tempName));
  if (temp.get() < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM)) return false;
    ThrowCannotCreateFile(fileName);
  }
  const PendingFile pending(tempName);
  held.reset();
  if (old != nullptr && !posix::CopyAttributes(target, *old, temp.get())) {
    ::unlink(tempName.c_str());
    return false;
  }
  auto fail = [&](std::string message) {
    std::string reason = SystemReason();
    ::unlink(tempName.c_str());
    throw Error(message, std::move(reason));
  };
  if (!posix::WriteAll(temp.get(), bytes) || !posix::Flush(temp.get())) {
    fail(std::string(kStreamWriteError));
  }
  // The lock must outlive the descriptor closed here, until the rename is done.
  const FileDescriptor lock(::fcntl(temp.get(), F_DUPFD_CLOEXEC, 0));
  if (!temp.close()) fail(std::string(kStreamWriteError));
  if (::rename(tempName.c_str(), target.c_str()) != 0) fail(CannotCreateFileMessage(fileName));
  FlushFolderOf(target);
  return true;
}

// Writes `bytes` over the regular file `target` itself, so that it stays the
// same file (its links, owner, group, mode, ACL and attributes untouched).
// The old content is first copied to a backup; a failed write puts it back.
// Should even that fail, the backup stays and the error names it.
void WriteInPlaceKeepingABackup(const std::string& fileName, const std::string& target,
                                std::string_view bytes, const struct stat& old) {
  FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0) ThrowCannotCreateFile(fileName);
  if (!S_ISREG(opened.st_mode) || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
    errno = EBUSY;  // replaced meanwhile
    ThrowCannotCreateFile(fileName);
  }
  std::string backupName;
  FileDescriptor backup(posix::CreateBackupFor(target, opened, backupName));
  if (backup.get() < 0) ThrowCannotCreateFile(fileName);
  // No signal handler removes the backup: after a kill mid-write it is the
  // only whole copy of the old content.
  if (!posix::CopyContent(file.get(), backup.get(), opened.st_size)) {
    std::string reason = SystemReason();
    ::unlink(backupName.c_str());
    throw Error(CannotCreateFileMessage(fileName), std::move(reason));
  }
  const auto size = static_cast<off_t>(bytes.size());
  if (posix::WriteAllAt(file.get(), bytes, 0) && ::ftruncate(file.get(), size) == 0 &&
      posix::Flush(file.get())) {
    ::unlink(backupName.c_str());
    return;
  }
  std::string reason = SystemReason();
  if (posix::CopyContent(backup.get(), file.get(), opened.st_size)) {
    ::unlink(backupName.c_str());
    throw Error(std::string(kStreamWriteError), std::move(reason));
  }
  throw Error(CannotRestoreFileMessage(fileName, posix::KeepBackup(backupName, target)),
              std::move(reason));
}

}  // namespace

InputFile::InputFile(const std::string& fileName) : handle_(std::make_unique<Handle>()) {
  handle_->fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (handle_->fd < 0 || ::fstat(handle_->fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    if (handle_->fd >= 0) {
      if (S_ISDIR(info.st_mode)) errno = EISDIR;
      const int code = errno;
      ::close(handle_->fd);
      errno = code;
    }
    ThrowCannotOpenFile(fileName);
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    handle_->sizeHint = static_cast<std::size_t>(info.st_size);
  }
}

InputFile::~InputFile() { ::close(handle_->fd); }

std::size_t InputFile::sizeHint() const { return handle_->sizeHint; }

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(handle_->fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowSystemFailure(kStreamReadError);
  }
}

std::string ReadWholeFile(const std::string& fileName) {
  InputFile file(fileName);
  std::string bytes;
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(used + (used < 65536 ? 65536 : used));
    const std::size_t got = file.read(bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    if (errno != ENOENT) ThrowCannotCreateFile(fileName);
    const std::string target = FollowDanglingLinks(fileName);
    ReplaceByRename(fileName, target, bytes, nullptr);
    posix::RemoveAbandonedFilesOf(target, nullptr);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ThrowCannotCreateFile(fileName);
  }
  // A device, a FIFO: the bytes go to whatever reads it.
  if (!S_ISREG(info.st_mode)) return WriteToDevice(fileName, bytes);
  // Renaming over a file needs no right to write it; a file the user has made
  // read-only is refused, as writing it in place would be.
  if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0) {
    ThrowCannotCreateFile(fileName);
  }
  // The file itself, not a symbolic link to it, so the link stays.
  char* real = ::realpath(fileName.c_str(), nullptr);
  if (real == nullptr) ThrowCannotCreateFile(fileName);
  const std::string target(real);
  std::free(real);
  // A new file in place of one with other names would leave them the old
  // content; such a file is written in place, as is one whose folder or
  // attributes do not allow a faithful replacement.
  if (info.st_nlink > 1 || !ReplaceByRename(fileName, target, bytes, &info)) {
    WriteInPlaceKeepingABackup(fileName, target, bytes, info);
  }
  posix::RemoveAbandonedFilesOf(target, &info);
}

}  // namespace qem

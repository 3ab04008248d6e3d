// Files on POSIX systems.
//
// Readers cannot keep other programs from writing a file here (locks are
// only advisory), but every writer of this program replaces a regular file
// by renaming a complete temporary file over it, so a reader never sees a
// half-written file of ours.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/pending_files.h"

namespace qem {

struct InputFile::Handle {
  int fd = -1;
  std::size_t sizeHint = 0;
};

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the system took the close.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// Writes every byte; false on a short or failed write (errno says why).
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void WriteInPlace(const std::string& fileName, std::string_view bytes) {
  FileDescriptor file(::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) ThrowCannotCreateFile(fileName);
  if (!WriteAll(file.get(), bytes) || !file.close()) ThrowSystemFailure(kStreamWriteError);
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

// The folder of `target` ("" or ending in '/') and the part of its name that
// temporary names carry, short enough for the usual 255-byte limit.
std::pair<std::string, std::string> TemporaryNameParts(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return {target.substr(0, nameStart), target.substr(nameStart, 200)};
}

// True while `name` is the file open as `fd`.
bool NamesFile(const std::string& name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A name that is not there yet, in the target's folder: ".<name>.XXXXXX".
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& tempName) {
  const auto [folder, base] = TemporaryNameParts(target);
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[pick(random)];
    tempName = folder + "." + base + "." + suffix;
    const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return fd;
    }
    // Locked while this process lives, so that a later save can tell it from
    // one left behind by a killed process. Another save may have taken it for
    // such a one in the instant before the lock; then try another name.
    ::flock(fd, LOCK_EX);
    if (NamesFile(tempName, fd)) return fd;
    ::close(fd);
  }
  return -1;
}

// True for ".<base>.XXXXXX", the names CreateTemporaryBeside gives.
bool IsTemporaryNameFor(std::string_view name, std::string_view base) {
  constexpr std::size_t kSuffix = 6;
  if (name.size() != base.size() + 2 + kSuffix || name.front() != '.') return false;
  if (name.substr(1, base.size()) != base || name[base.size() + 1] != '.') return false;
  for (const char c : name.substr(base.size() + 2)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Removes temporary files beside `target` that a process killed mid-save left
// behind. A temporary file still locked belongs to a save at work and stays.
void RemoveLeftoverTemporaries(const std::string& target) {
  const auto [folder, base] = TemporaryNameParts(target);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryNameFor(entry->d_name, base)) continue;
    const std::string name = folder + entry->d_name;
    FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Only the file that was locked: the name may have moved on meanwhile.
    if (NamesFile(name, file.get())) ::unlink(name.c_str());
  }
  ::closedir(dir);
}

void FlushFolderOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename has happened; a folder that cannot be flushed does not undo it.
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Writes `bytes` to a temporary file beside `target` and renames it over
// `target`. `old` describes the file being replaced, if there is one.
void ReplaceAtomically(const std::string& fileName, const std::string& target,
                       std::string_view bytes, const struct stat* old) {
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;
    ThrowCannotCreateFile(fileName);
  }
  std::string tempName;
  // A signal that ends the program from the registration on removes the
  // temporary file; until then it waits.
  std::optional<SignalsHeld> held(std::in_place);
  // A new file gets 0666 less the umask, as any created file; a replacement
  // starts private and then takes the old file's mode.
  FileDescriptor temp(CreateTemporaryBeside(target, old != nullptr ? 0600 : 0666, tempName));
  if (temp.get() < 0) ThrowCannotCreateFile(fileName);
  const PendingFile pending(tempName);
  held.reset();
  auto fail = [&](std::string message) {
    std::string reason = SystemReason();
    ::unlink(tempName.c_str());
    throw Error(message, std::move(reason));
  };
  if (old != nullptr) {
    // Keeping the owner needs privileges; without them the file becomes ours,
    // as it would had we created it, which is no reason to fail.
    if (::fchown(temp.get(), old->st_uid, old->st_gid) != 0) errno = 0;
    if (::fchmod(temp.get(), old->st_mode & 07777) != 0) fail(CannotCreateFileMessage(fileName));
  }
  if (!WriteAll(temp.get(), bytes)) fail(std::string(kStreamWriteError));
  if (::fsync(temp.get()) != 0 && errno != EINVAL && errno != EROFS) {
    fail(std::string(kStreamWriteError));
  }
  // The lock must outlive the descriptor closed here, until the rename is done.
  const FileDescriptor lock(::fcntl(temp.get(), F_DUPFD_CLOEXEC, 0));
  if (!temp.close()) fail(std::string(kStreamWriteError));
  if (::rename(tempName.c_str(), target.c_str()) != 0) fail(CannotCreateFileMessage(fileName));
  FlushFolderOf(target);
  RemoveLeftoverTemporaries(target);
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
  if (::stat(fileName.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      ThrowCannotCreateFile(fileName);
    }
    if (!S_ISREG(info.st_mode)) return WriteInPlace(fileName, bytes);
    // Renaming over a file needs no right to write it; a file the user has made
    // read-only is refused, as writing it in place would be.
    if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0) {
      ThrowCannotCreateFile(fileName);
    }
    // Replace the file itself, not a symbolic link to it, so the link stays.
    char* real = ::realpath(fileName.c_str(), nullptr);
    if (real == nullptr) ThrowCannotCreateFile(fileName);
    const std::string target(real);
    std::free(real);
    return ReplaceAtomically(fileName, target, bytes, &info);
  }
  if (errno != ENOENT) ThrowCannotCreateFile(fileName);
  ReplaceAtomically(fileName, FollowDanglingLinks(fileName), bytes, nullptr);
}

}  // namespace qem

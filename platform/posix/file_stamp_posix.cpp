// File stamps and the update lock on POSIX systems.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/file_stamp.h"
#include "platform/own_file_names.h"
#include "platform/posix/own_files.h"
#include "platform/update_lock.h"

namespace qem {

FileStamp StampOf(const std::string& fileName) {
  FileStamp stamp;
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    stamp.kind =
        errno == ENOENT || errno == ENOTDIR ? FileStamp::Kind::Missing : FileStamp::Kind::Unknown;
    return stamp;
  }
  stamp.kind = S_ISREG(info.st_mode) ? FileStamp::Kind::Regular : FileStamp::Kind::Other;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.file = static_cast<std::uint64_t>(info.st_ino);
  return stamp;
}

// The lock is a file in the user's own state folder named after the
// dictionary's folder: the folder is there whether or not the file is, and
// stays the same object while the file is replaced by a rename; and nobody
// else may open a file there, so nobody else can hold it.
struct FileUpdateLock::Handle {
  int fd = -1;
  bool held = false;
  std::string lockName;  // the lock file while it is ours, removed at the end
};

namespace {

// True while `name` is the file open as `fd`: a holder that ended removed
// the lock file, and one locked after that is no lock at all.
bool StillNamed(const std::string& name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

FileUpdateLock::FileUpdateLock(const std::string& fileName, std::chrono::milliseconds patience)
    : handle_(std::make_unique<Handle>()) {
  const std::size_t slash = fileName.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    handle_->held = true;  // nothing there to update
    return;
  }
  const std::string state = posix::UserStateFolder(true);
  const std::string name = state.empty()
                               ? std::string()
                               : state + ".update-lock-" +
                                     IdentityText(static_cast<std::uint64_t>(info.st_dev),
                                                  static_cast<std::uint64_t>(info.st_ino));
  // Another instance holds it only while it merges and writes; one that hangs
  // must not keep this one from ending.
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  for (;;) {
    handle_->fd = name.empty() ? -1
                               : ::open(name.c_str(),
                                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    const bool ownFile = handle_->fd >= 0;
    if (!ownFile) handle_->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle_->fd < 0) {
      handle_->held = true;
      return;
    }
    while (::flock(handle_->fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        handle_->held = true;  // no locks on that file system
        return;
      }
      if (std::chrono::steady_clock::now() > giveUp) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ownFile || StillNamed(name, handle_->fd)) {
      if (ownFile) handle_->lockName = name;
      handle_->held = true;
      return;
    }
    ::close(handle_->fd);  // the holder before removed it: the next one counts
    handle_->fd = -1;
  }
}

FileUpdateLock::~FileUpdateLock() {
  // Removed while still locked, so that no lock file stays behind for each
  // folder ever saved in; one who opened it meanwhile sees it gone and tries anew.
  if (!handle_->lockName.empty()) ::unlink(handle_->lockName.c_str());
  if (handle_->fd >= 0) ::close(handle_->fd);  // releases the lock
}

bool FileUpdateLock::held() const { return handle_->held; }

}  // namespace qem

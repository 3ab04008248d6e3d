#pragma once
// A POSIX file descriptor closed when it goes out of scope, and the whole
// reads and writes the file layer needs over one.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace qem {
class ContentDigester;
}

namespace qem::posix {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  int get() const { return fd_; }
  // Gives up the descriptor without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Takes `fd` in place of the one held, which is closed.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and reports whether the system took the close.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// Writes every byte at the current offset; false on a short or failed write
// (errno says why).
bool WriteAll(int fd, std::string_view bytes);

// Writes every byte from `offset` on; false as WriteAll.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Copies the first `size` bytes of `from` to `to` from offset 0 on, then
// cuts `to` to `size` bytes and flushes it to disk; false on any failure.
// The bytes copied also go to `digest` when there is one.
bool CopyContent(int from, int to, off_t size, ContentDigester* digest = nullptr);

// Flushes a file to disk; file systems that cannot (EINVAL, EROFS) count as done.
bool Flush(int fd);

}  // namespace qem::posix

/*
 * Carries whole runs of bytes through descriptors, going on after partial transfers and
 * interrupted calls. CopyContent reads pieces at explicit offsets, hands each to the digest and to
 * WriteAllAt, and ends with Flush.
 */
#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/save_journal.h"

namespace qem::posix {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so one is given for the caller to report.
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

bool CopyContent(int from, int to, off_t size, ContentDigester* digest) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (off_t done = 0; done < size;) {
    const auto want =
        static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), size - done));
    const ssize_t got = ::pread(from, buffer.data(), want, done);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = EIO;  // the file shrank under us
    if (got <= 0) return false;
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    if (digest != nullptr) digest->add(piece);
    if (!WriteAllAt(to, piece, done)) {
      return false;
    }
    // Advances by what was read, not by what was asked, so a short read only costs another round.
    done += got;
  }
  // Cuts off what a longer old content left behind, before the flush, so that the new length
  // reaches the disk too.
  return ::ftruncate(to, size) == 0 && Flush(to);
}

bool Flush(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace qem::posix

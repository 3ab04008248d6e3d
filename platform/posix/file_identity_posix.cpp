/*
 * Identifies a file by device and inode, so different names of one file, symbolic links included,
 * give equal results.
 */
#include <sys/stat.h>

#include "platform/file_identity.h"

namespace qem {

std::optional<FileIdentity> IdentityOfFile(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> IdentityOfRegularFileOpenAs(int fd) {
  struct stat info {};
  // Asks the descriptor, so a rename since opening does not matter; pipes and terminals yield
  // nothing.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace qem

#pragma once
// Which file a name or an open descriptor stands for, whatever the spelling:
// two names are the same file when they reach it through other folders,
// symbolic links or hard links.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace qem {

struct FileIdentity {
  std::uint64_t device = 0;  // the file system (a volume's serial number on Windows)
  std::uint64_t file = 0;    // the file on it (inode, file index)
  auto operator<=>(const FileIdentity&) const = default;
};

// The file `fileName` names (links followed); nothing when there is none.
std::optional<FileIdentity> IdentityOfFile(const std::string& fileName);

// The regular file open as descriptor `fd`; nothing for a terminal, a pipe,
// a device or a descriptor that is not open.
std::optional<FileIdentity> IdentityOfRegularFileOpenAs(int fd);

}  // namespace qem

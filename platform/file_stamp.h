#pragma once
// What a file is on disk without opening it: whether it is there, whether it
// is a plain file (a FIFO or device could block a reader), and the size,
// modification time and identity that change when it is written or replaced.

#include <cstdint>
#include <string>

namespace qem {

struct FileStamp {
  enum class Kind {
    Missing,  // nothing of that name (or its folder is missing)
    Regular,  // a plain file
    Other,    // a folder, FIFO, socket or device
    Unknown,  // the system could not say (no permission on the folder, ...)
  };
  Kind kind = Kind::Unknown;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's finest unit
  std::uint64_t device = 0;   // with `file`, which file this is (0 where unknown)
  std::uint64_t file = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Follows symbolic links, as opening the file would.
FileStamp StampOf(const std::string& fileName);

}  // namespace qem

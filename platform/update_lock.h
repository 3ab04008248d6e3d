#pragma once
// Keeps instances of this program from reading, merging and replacing the
// same file at one time: held from construction to destruction. Advisory
// only. On POSIX systems it is a file in the user's own state folder, which
// no other user can open, so another user cannot hold it; where there is no
// such folder, the file's folder. A file system that has no locks is gone on
// without one; a lock another instance keeps past `patience` is given up,
// and held() says so: the holder must not go on as if it had it.

#include <chrono>
#include <memory>
#include <string>

namespace qem {

class FileUpdateLock {
 public:
  explicit FileUpdateLock(const std::string& fileName,
                          std::chrono::milliseconds patience = std::chrono::seconds(10));
  ~FileUpdateLock();
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;

  // False when another instance kept the lock past the patience.
  bool held() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace qem

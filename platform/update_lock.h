#pragma once
// Keeps instances of this program from reading, merging and replacing the
// same file at one time: held from construction to destruction. Advisory
// only, and best effort: when the lock cannot be had within a few seconds
// (or not at all on that file system) the holder goes on without it.

#include <memory>
#include <string>

namespace qem {

class FileUpdateLock {
 public:
  explicit FileUpdateLock(const std::string& fileName);
  ~FileUpdateLock();
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;

  bool held() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace qem

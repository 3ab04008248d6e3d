#pragma once
// File access as the program needs it: whole files read under a sharing rule
// that keeps writers out, and files replaced so that a failure never leaves
// a half-written file in place of a good one.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qem {

// A file open for reading. While it is open other programs may read it but
// not write it (where the system can enforce that). The destructor closes it.
class InputFile {
 public:
  // Throws Error(CannotOpenFileMessage(fileName)) -- the name exactly as
  // passed -- when the file cannot be opened or is not a file (a folder).
  explicit InputFile(const std::string& fileName);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to `size` bytes; returns 0 at the end of the file.
  // Throws Error(kStreamReadError) when the system fails to read.
  std::size_t read(char* buffer, std::size_t size);

  // The size a regular file had when it was opened, so a reader can size its
  // buffer once; 0 when unknown (a device, a pipe). Only a hint: the file
  // may still grow or shrink while it is read.
  std::size_t sizeHint() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Reads the whole file, first byte to last.
std::string ReadWholeFile(const std::string& fileName);

// Creates the file or replaces an existing one with `bytes`.
// A regular file is replaced atomically: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target,
// keeping the old file's permissions. On any failure the old file stays as it
// was and the temporary file is removed. A target that is not a regular file
// (a device, a FIFO) is written in place.
// Throws Error(CannotCreateFileMessage(fileName)) when the file cannot be
// created, Error(kStreamWriteError) when the bytes cannot all be written.
void WriteWholeFile(const std::string& fileName, std::string_view bytes);

}  // namespace qem

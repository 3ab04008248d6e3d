#pragma once
// File access as the program needs it: whole files read under a sharing rule
// that keeps writers out, and files replaced so that a failure never leaves
// a half-written file in place of a good one.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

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

// Mends what a save killed while writing `fileName` in place left: the file
// may hold part of the new content, its backup (platform/own_file_names.h)
// holds the whole old content. When such a backup of exactly this file is
// provably abandoned (its maker gone, nobody holding it), its content is put
// back into the file, which stays the same file, and the backup is removed.
// Anything else -- no backup, a file that is missing or may not be written --
// is left as it is. Throws Error(CannotRestoreFileMessage(fileName, kept))
// when the content cannot be put back; the backup is then kept as `kept`.
void RestoreAbandonedSave(const std::string& fileName);

// A file being created or replaced, its new content written piece by piece.
// The save follows the rules of docs/reliability.md: a regular file is
// replaced by renaming a complete temporary file over it when the new file
// can be given everything the old one had; otherwise it is written in place
// after its old content was copied to a backup. A target that is not a
// regular file (a device, a FIFO) is written as it is. Until commit() the
// old file counts: abandon() (or the destructor) removes the temporary file
// or puts the old content back from the backup.
class FileReplacement {
 public:
  // Opens the save, having made the temporary file or backup.
  // Throws Error(CannotCreateFileMessage(fileName)) -- the name exactly as
  // passed -- when the file cannot be created or written.
  explicit FileReplacement(const std::string& fileName);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Appends `bytes` to the new content. Throws Error(kStreamWriteError) when
  // they cannot all be written; the old file has then been put back (or
  // Error(CannotRestoreFileMessage) says where its old content is), and the
  // save is over.
  void write(std::string_view bytes);

  // Puts the new content in place for good: flushed, renamed, the backup
  // removed. Throws as write() and Error(CannotCreateFileMessage) when the
  // rename fails; the old file stays then.
  void commit();

  // Gives up the save, leaving the old file as it was (nothing when the save
  // is already over). Throws Error(CannotRestoreFileMessage) when the old
  // content cannot be put back; the destructor swallows that.
  void abandon();

  // What the save in progress holds; each system's file layer defines it.
  struct Save;

 private:
  std::unique_ptr<Save> save_;
};

// A batch of saves (the batch command's many results): from the call on, a
// new file is not flushed on its own, no folder is flushed per save, and a
// file that replaces an old one waits, whole, under its temporary name.
// FlushBatchOfSaves() ends the batch: one flush of each file system puts
// every content on disk, then the waiting files are renamed into place and
// the folders flushed; so a name never holds less than a whole version, at
// the cost of one flush for the batch instead of two a file. Returns the
// renames that failed (Error(CannotCreateFileMessage)): their old files stay.
// While renames wait, a signal that ends the program is noted instead
// (platform/pending_files.h). Nothing on Windows, which saves as before.
void BeginBatchOfSaves();
std::vector<Error> FlushBatchOfSaves();

// Creates the file or replaces an existing one with `bytes`, as a
// FileReplacement given them in one piece and committed.
void WriteWholeFile(const std::string& fileName, std::string_view bytes);

}  // namespace qem

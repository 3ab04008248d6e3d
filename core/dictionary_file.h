#pragma once
// "dic.txt" as the main window keeps it for a run: loaded at start and on
// Reload, saved at exit. The exit save never costs the user an entry:
// - a file whose bytes the line list cannot give back (it holds a NUL byte,
//   or is UTF-16 text) is never rewritten from the list;
// - when the file changed on disk since it was read (another instance's
//   exit, the user's editor), the run's own changes are made again on what
//   is there now, and a run that changed nothing leaves it alone;
// - a file that could not be read is not replaced, and a change that cannot
//   be saved is said, naming the file.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dictionary_changes.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/file_stamp.h"

namespace qem {

// The exit save kept the file because its lines do not hold it whole; `why`
// as WhyLinesCannotHold says it.
std::string DictionaryNotPlainTextMessage(std::string_view fileName, std::string_view why);
// The exit save gave up waiting for another instance's lock.
std::string DictionaryBusyMessage(std::string_view fileName);
// The exit save kept the file because it cannot be read.
std::string DictionaryNotReadMessage(std::string_view fileName);

class DictionaryFile {
 public:
  DictionaryFile(std::string fileName, const CodePage& codePage)
      : fileName_(std::move(fileName)), codePage_(codePage) {}

  const std::string& fileName() const { return fileName_; }

  // How long the exit save waits for another instance's lock before it
  // gives up (10 s).
  void setLockPatience(std::chrono::milliseconds patience) { lockPatience_ = patience; }

  // Replaces `list` with the file's lines and forgets the run's changes. A
  // folder, FIFO or device is refused without being opened, so that nothing
  // blocks. Throws Error("Cannot open file %s"); `list` is then empty.
  void load(LineList& list);

  // Why the list from the last load cannot be saved back, as
  // WhyLinesCannotHold says it; "" when it can, or nothing was read.
  const std::string& notWhole() const { return notWhole_; }

  // What the run did to the list since the last load.
  DictionaryChanges& changes() { return changes_; }
  const DictionaryChanges& changes() const { return changes_; }

  // The exit save of `list`: writes it when the file is as it was loaded (or
  // is still missing); otherwise makes the run's changes on the file as it is
  // now, or leaves the file alone when the run changed nothing. Throws
  // Error(DictionaryNotPlainTextMessage), Error(DictionaryNotReadMessage),
  // Error(ChangeConflictsMessage) after the file is written, or
  // the write's own failure.
  void saveAtExit(const LineList& list);

 private:
  // What the last load found.
  enum class Found { Nothing, Unreadable, Lines };

  // The bytes of the file as it is now, read as a load reads them.
  struct Contents {
    std::string bytes;
    FileStamp stamp;
  };
  bool readNow(Contents& contents) const;
  void mergeAndWrite(LineList lines) const;

  std::string fileName_;
  const CodePage& codePage_;
  std::chrono::milliseconds lockPatience_ = std::chrono::seconds(10);
  DictionaryChanges changes_;
  Found found_ = Found::Unreadable;
  FileStamp stamp_;           // when loaded
  std::uint64_t digest_ = 0;  // of the bytes loaded
  std::string notWhole_;      // why the loaded lines do not give the file back
};

}  // namespace qem

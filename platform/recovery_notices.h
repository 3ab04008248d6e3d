#pragma once
// What recovery did, or found and left, for the user to be told: recovery
// never acts or keeps anything silently. The file layer adds a notice where
// it happens; the program that runs says it (the batch command one line on
// standard error, the desktop program an error box).

#include <string>
#include <string_view>
#include <vector>

namespace qem {

// The old content of `fileName` was put back after a save that was cut short.
std::string RestoredAfterCutShortSaveMessage(std::string_view fileName);

// `fileName` is not as the cut-short save left it; it was left as it is, and
// the old content is kept in `keptName`.
std::string ChangedAfterCutShortSaveMessage(std::string_view fileName, std::string_view keptName);

// A copy another user made lies beside `fileName`: the file may hold that
// user's cut-short save.
std::string OtherUsersCutShortSaveMessage(std::string_view fileName, std::string_view user,
                                          std::string_view copyName);

// Adds a notice of a file that holds a whole version again (or never lost
// it); safe from any thread.
void AddRecoveryNotice(std::string notice);

// Adds a notice of a file recovery left as it found it, which may hold a
// save cut short: its old content is kept in `keptCopy` (this user's copy,
// or another user's that was not touched). Safe from any thread.
void AddFileInDoubtNotice(std::string notice, std::string keptCopy);

struct RecoveryNotice {
  std::string text;
  std::string keptCopy;  // "": the file is whole; else it is in doubt, its old content there
};

// The notices added since the last call, oldest first.
std::vector<RecoveryNotice> TakeRecoveryOutcomes();

// Their texts alone.
std::vector<std::string> TakeRecoveryNotices();

}  // namespace qem

#pragma once
// The files a save makes for itself (named as platform/own_file_names.h
// says): temporary files beside their target, and the copy of the old content
// with its journal that a save in place keeps beside the file or in the
// user's state folder. They are created new and locked while this process
// works with them; a later run removes or restores from them only what it
// proves is its own, complete and abandoned.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.h"

namespace qem::posix {

// The user's own folder for the copies of files whose folder takes no new
// file: $XDG_STATE_HOME/qem2txt, else ~/.local/state/qem2txt, created mode
// 700 when `create` (only a save that keeps a copy there makes it). "" when
// there is none that is the user's own and private to them.
std::string UserStateFolder(bool create);

// Creates a new temporary file for `target` in its folder, open for writing,
// locked, with `mode` (less the umask). Returns the descriptor and sets
// `name`, or -1 with errno set.
int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name);

// The copy of the old content of a file about to be written in place, and
// its journal (platform/save_journal.h), both open, locked and complete.
struct SaveCopy {
  std::string backupName;
  std::string journalName;
  FileDescriptor backup;   // open for reading
  FileDescriptor journal;  // open for appending the new content's records
};

// Makes the copy of the regular file `target` open as `file`: written and
// flushed under temporary names, then given their names and the folder
// flushed, so that recovery never finds a copy that is not whole. Beside the
// file, or in the user's state folder when its folder takes no new file.
// False, with errno set and nothing left, when it cannot be made.
bool MakeSaveCopy(const std::string& target, int file, SaveCopy& copy);

// Flushes the folder that holds `name` (an own file's or a target's).
void FlushFolderOf(const std::string& name);

// Ends a save in place that is over, the new content flushed: the journal
// goes first (from then on the copy counts for nothing), then the copy.
void DropSaveCopy(SaveCopy& copy);

// Puts the old content back from the copy into `file` -- emptied first, so
// that a kill meanwhile leaves a prefix of the old content, which recovery
// knows -- and drops the copy. False, the copy and journal kept, on failure.
bool RestoreFromSaveCopy(SaveCopy& copy, int file);

// Gives a backup that could not be restored a name no clean-up removes and
// returns it (the old name when renaming fails); its journal goes.
std::string KeepBackup(const std::string& backupName, std::string_view base);

// Recovery for the regular file `target` (shown to the user as `shownName`),
// open for writing as `file`: an abandoned copy of exactly this file whose
// journal proves the file is as the cut-short save left it has its old
// content put back; one the file has changed since is kept under a name no
// save removes; a copy of another user's beside the file is only reported.
// Each case adds its notice (platform/recovery_notices.h). `fresh` reads the
// folders again instead of this run's index of them. Throws
// Error(CannotRestoreFileMessage) when the content cannot be put back.
void RecoverSaveOf(const std::string& target, const std::string& shownName, int file, bool fresh);

// Removes this user's temporary files for `target`, and copies or journals
// whose partner is gone, left by saves whose process is gone (killed, or lost
// power) and that nobody holds locked: beside it and in the state folder.
// Each folder is read once a run.
void RemoveAbandonedFilesOf(const std::string& target);

}  // namespace qem::posix

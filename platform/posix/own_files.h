#pragma once
// The files a save makes for itself beside its target (named as
// platform/own_file_names.h says): created new and locked while this process
// works with them, and removed by a later save only when abandoned.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace qem::posix {

// Creates a new temporary file for `target` in its folder, open for writing,
// locked, with `mode` (less the umask). Returns the descriptor and sets
// `name`, or -1 with errno set.
int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name);

// Creates a new, private, locked backup file for the regular file `target`
// (described by `info`): in its folder, or in the user's temporary folder
// when its own folder takes no new file. Returns the descriptor open for
// reading and writing and sets `name`, or -1 with errno set.
int CreateBackupFor(const std::string& target, const struct stat& info, std::string& name);

// Gives a backup that could not be restored a name no clean-up removes and
// returns it (the old name when renaming fails).
std::string KeepBackup(const std::string& backupName, const std::string& target);

// Puts back into the regular file `target`, open for writing as `file`, the
// content of an abandoned backup of that very file (its device and inode) --
// what a save killed while writing it in place left -- and removes the
// backup. False, with the backup renamed to `kept`, when it cannot be put back.
bool RestoreAbandonedBackupOf(const std::string& target, int file, std::string& kept);

// Removes the temporary and backup files of `target` left behind by saves
// whose process is gone (killed, or lost power) and that nobody holds locked.
// In the shared temporary folder only backups of this very file count: of
// the file as it is, or as `old` describes it before this save.
void RemoveAbandonedFilesOf(const std::string& target, const struct stat* old);

}  // namespace qem::posix

#pragma once
// The files a save makes for itself beside its target: the temporary file a
// new content is written to before it is renamed over the target, and the
// backup of the old content kept while a file is written in place.
//
// Their names carry a marker no person would choose and the id of the
// process that made them, and the maker holds a lock on each while it works,
// so that a later save can prove a leftover is ours and abandoned (marker,
// lock free, maker gone) before it removes it. Nothing else is ever removed.
//
//   temporary  .<name>.qem2txt-tmp-<pid>-<random>
//   backup     .<name>.qem2txt-backup-<device>-<inode>-<pid>-<random>
//   kept       <name>.qem2txt-old-<random>   (a backup that could not be
//              restored; named in the error, never removed by us)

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

// Removes the temporary and backup files of `target` left behind by saves
// whose process is gone (killed, or lost power) and that nobody holds locked.
// In the shared temporary folder only backups of this very file count: of
// the file as it is, or as `old` describes it before this save.
void RemoveAbandonedFilesOf(const std::string& target, const struct stat* old);

}  // namespace qem::posix

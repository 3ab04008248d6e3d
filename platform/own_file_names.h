#pragma once
// The names of the files a save makes for itself beside its target: the
// temporary file a new content is written to before it replaces the target,
// and the copy of the old content (the backup) and its journal kept while a
// file is written in place (platform/save_journal.h).
//
// They carry a marker no person would choose and the id of the process that
// made them, so that a later save can prove a leftover is ours, and with the
// maker gone and its lock free, abandoned. Nothing else is ever removed.
//
//   temporary  .<name>.qem2txt-tmp-<pid>-<random>
//   backup     .<name>.qem2txt-backup-<identity>-<pid>-<random>
//   journal    .<name>.qem2txt-journal-<identity>-<pid>-<random>  (the
//              backup's partner: the same identity, pid and random part)
//   kept       <name>.qem2txt-old-<random>   (a backup that could not be
//              restored: named in the error, never removed by a save)
//
// <identity> is "<device>-<file>", the numbers of the target file itself, so
// that a backup in the user's state folder names the file it belongs to.
// A backup or journal exists under its name only once it is complete and
// flushed: both are written under a temporary name first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qem {

enum class OwnFileKind { kTemporary, kBackup, kJournal };

// The part of a target's name that our names carry (its last component,
// short enough for the usual 255-byte limit).
std::string OwnFileBase(std::string_view targetName);

// The name up to its random part, to be followed by OwnFileRandomPart().
std::string OwnFilePrefix(std::string_view base, OwnFileKind kind, std::string_view identity,
                          std::uint64_t pid);
std::string OwnFileRandomPart();
std::string IdentityText(std::uint64_t device, std::uint64_t file);

// The name a backup that could not be restored is given.
std::string KeptBackupName(std::string_view base);

struct OwnFileName {
  OwnFileKind kind = OwnFileKind::kTemporary;
  std::string identity;  // backups and journals only
  std::uint64_t maker = 0;
};

// What an entry's name says of it, when it is exactly one of our names for
// `base`; nothing for any other name.
std::optional<OwnFileName> ReadOwnFileName(std::string_view entry, std::string_view base);

// The same for any base: the base goes to `base`.
std::optional<OwnFileName> ReadAnyOwnFileName(std::string_view entry, std::string& base);

// The journal's name for a backup's, and the backup's for a journal's (same
// folder); "" for any other name.
std::string PartnerOwnFileName(std::string_view name);

}  // namespace qem

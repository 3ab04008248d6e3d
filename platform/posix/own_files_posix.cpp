#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/own_file_names.h"
#include "platform/pending_files.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/own_files.h"
#include "platform/recovery_notices.h"
#include "platform/save_journal.h"

namespace qem::posix {
namespace {

// The folder of `name` ("" or ending in '/').
std::string FolderPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return name.substr(0, slash == std::string::npos ? 0 : slash + 1);
}

std::string IdentityOf(const struct stat& info) {
  return IdentityText(static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino));
}

// What a journal says the file is: its numbers and, where the file system
// keeps one, its birth time, so that a later file given the same inode
// number is not taken for it.
SaveJournal JournalIdentity(int file, const std::string& target) {
  SaveJournal journal;
  struct statx extended {};
  if (::statx(file, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &extended) == 0) {
    journal.device =
        static_cast<std::uint64_t>(::makedev(extended.stx_dev_major, extended.stx_dev_minor));
    journal.file = extended.stx_ino;
    if ((extended.stx_mask & STATX_BTIME) != 0) {
      journal.bornSeconds = extended.stx_btime.tv_sec;
      journal.bornNanoseconds = extended.stx_btime.tv_nsec;
    }
    return journal;
  }
  struct stat info {};
  if (::fstat(file, &info) == 0) {
    journal.device = static_cast<std::uint64_t>(info.st_dev);
    journal.file = static_cast<std::uint64_t>(info.st_ino);
  }
  journal.path = target;
  return journal;
}

// True while `name` is the file open as `fd`.
bool NamesFile(const std::string& name, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Creates `prefix` + random, locked; retries on a name already taken.
int CreateLocked(const std::string& prefix, int flags, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + OwnFileRandomPart();
    const int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Locked while this process works with it, so that no other save takes
    // it for an abandoned one.
    ::flock(fd, LOCK_EX);
    if (NamesFile(name, fd)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Only a process that is certainly gone gives up its files; one we may not
// signal (another user's) still runs.
bool ProcessIsGone(std::uint64_t pid) {
  return pid <= 0x7fffffff && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool IsPrivateFolderOfOurs(const std::string& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// One of our names found in a folder.
struct OwnEntry {
  std::string name;  // the whole name, folder included
  OwnFileName own;
};

// Our names in the folders this run has read, by the base they carry: each
// folder is read once a run, however many files are saved in it.
class FolderIndex {
 public:
  static FolderIndex& instance() {
    static FolderIndex index;
    return index;
  }

  // The entries for `base` in `folder`, taken out of the index: whoever
  // takes them deals with them.
  std::vector<OwnEntry> take(const std::string& folder, const std::string& base, bool fresh) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = folders_.find(folder);
    if (fresh || found == folders_.end())
      found = folders_.insert_or_assign(folder, read(folder)).first;
    auto entries = found->second.find(base);
    if (entries == found->second.end()) return {};
    std::vector<OwnEntry> taken = std::move(entries->second);
    found->second.erase(entries);
    return taken;
  }

  // Puts back entries someone took but left for others.
  void giveBack(const std::string& folder, const std::string& base, std::vector<OwnEntry> left) {
    if (left.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    auto& entries = folders_[folder][base];
    for (OwnEntry& entry : left) entries.push_back(std::move(entry));
  }

 private:
  using Entries = std::map<std::string, std::vector<OwnEntry>>;

  static Entries read(const std::string& folder) {
    Entries entries;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return entries;
    while (const dirent* entry = ::readdir(dir)) {
      std::string base;
      const auto own = ReadAnyOwnFileName(entry->d_name, base);
      if (own) entries[base].push_back({folder + entry->d_name, *own});
    }
    ::closedir(dir);
    return entries;
  }

  std::mutex mutex_;
  std::map<std::string, Entries> folders_;
};

// An own file opened for a look, when it is a candidate at all: a regular
// file (never a link) of this user, with no other name, its maker gone and
// its lock taken here.
struct Abandoned {
  FileDescriptor file;
  struct stat info {};
};

std::optional<Abandoned> OpenAbandoned(const OwnEntry& entry, int flags = O_RDONLY) {
  if (!ProcessIsGone(entry.own.maker)) return std::nullopt;
  Abandoned found;
  found.file.reset(::open(entry.name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (found.file.get() < 0 || ::fstat(found.file.get(), &found.info) != 0 ||
      !S_ISREG(found.info.st_mode) || found.info.st_uid != ::geteuid() ||
      found.info.st_nlink != 1 || ::flock(found.file.get(), LOCK_EX | LOCK_NB) != 0 ||
      !NamesFile(entry.name, found.file.get())) {
    return std::nullopt;
  }
  return found;
}

bool PrivateCopy(const struct stat& info) { return (info.st_mode & 07777) == 0600; }

std::optional<std::string> ReadAll(int fd, std::uint64_t size) {
  std::string bytes(size, '\0');
  for (std::uint64_t done = 0; done < size;) {
    const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::uint64_t>(got);
  }
  return bytes;
}

std::optional<std::uint64_t> DigestOf(int fd, std::uint64_t size) {
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  ContentDigester digester;
  for (std::uint64_t at = 0; at < size; at += kChunk) {
    const std::uint64_t length = std::min(kChunk, size - at);
    std::string bytes(length, '\0');
    if (::pread(fd, bytes.data(), length, static_cast<off_t>(at)) != static_cast<ssize_t>(length)) {
      return std::nullopt;
    }
    digester.add(bytes);
  }
  return digester.value();
}

ReadRange RangeReader(int fd) {
  return [fd](std::uint64_t offset, std::uint64_t length) -> std::optional<std::string> {
    std::string bytes(length, '\0');
    for (std::uint64_t done = 0; done < length;) {
      const ssize_t got =
          ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::uint64_t>(got);
    }
    return bytes;
  };
}

std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

// A file written under a temporary name (`temporary`, registered so that a
// signal removes it) and then given `name`, which must be new.
bool GiveName(const std::string& temporary, const std::string& name) {
  return ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

std::string UserStateFolder(bool create);

namespace {

// Where copies of a file in `beside` may be: there, and the state folder
// when it exists.
std::vector<std::string> FoldersOfCopies(const std::string& beside) {
  std::vector<std::string> folders = {beside};
  const std::string stateFolder = UserStateFolder(false);
  if (!stateFolder.empty() && stateFolder != beside) folders.push_back(stateFolder);
  return folders;
}

}  // namespace

std::string UserStateFolder(bool create) {
  std::string home;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    home = state;
  } else {
    const char* user = std::getenv("HOME");
    if (user == nullptr || user[0] != '/') return {};
    home = std::string(user) + "/.local/state";
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string folder = home + "/qem2txt";
  if (!create) return IsPrivateFolderOfOurs(folder) ? folder + "/" : std::string();
  // The parents as mkdir -p makes them, private as the base folder should be.
  for (std::size_t slash = home.find('/', 1); slash != std::string::npos;
       slash = home.find('/', slash + 1)) {
    ::mkdir(home.substr(0, slash).c_str(), 0700);
  }
  ::mkdir(home.c_str(), 0700);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Only a folder that is ours and that nobody else may enter holds copies:
  // everything in it is then ours.
  if (!IsPrivateFolderOfOurs(folder)) return {};
  return folder + "/";
}

int CreateTemporaryFor(const std::string& target, mode_t mode, std::string& name) {
  const std::string prefix =
      FolderPart(target) +
      OwnFilePrefix(OwnFileBase(target), OwnFileKind::kTemporary, {}, ::getpid());
  return CreateLocked(prefix, O_WRONLY, mode, name);
}

void FlushFolderOf(const std::string& name) {
  const std::string folder = FolderPart(name);
  FileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // What was renamed or removed stays so; a folder that cannot be flushed does not undo it.
  if (dir.get() >= 0) ::fsync(dir.get());
}

bool MakeSaveCopy(const std::string& target, int file, SaveCopy& copy) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return false;
  const std::string base = OwnFileBase(target);
  SaveJournal journal = JournalIdentity(file, target);
  journal.path = target;
  journal.oldLength = static_cast<std::uint64_t>(info.st_size);

  // Beside the file when its folder takes a new one, else in the state folder.
  std::string folder = FolderPart(target);
  std::string backupTemporary;
  std::optional<SignalsHeld> held(std::in_place);
  FileDescriptor backup(
      CreateLocked(folder + OwnFilePrefix(base, OwnFileKind::kTemporary, {}, ::getpid()), O_RDWR,
                   0600, backupTemporary));
  if (backup.get() < 0) {
    if (errno != EACCES && errno != EPERM && errno != EROFS) return false;
    folder = UserStateFolder(true);
    if (folder.empty()) {
      errno = EACCES;
      return false;
    }
    backup.reset(CreateLocked(folder + OwnFilePrefix(base, OwnFileKind::kTemporary, {}, ::getpid()),
                              O_RDWR, 0600, backupTemporary));
    if (backup.get() < 0) return false;
  }
  std::optional<PendingFile> pendingBackup(std::in_place, backupTemporary);
  std::string journalTemporary;
  FileDescriptor journalFile(
      CreateLocked(folder + OwnFilePrefix(base, OwnFileKind::kTemporary, {}, ::getpid()),
                   O_WRONLY | O_APPEND, 0600, journalTemporary));
  std::optional<PendingFile> pendingJournal;
  if (journalFile.get() >= 0) pendingJournal.emplace(journalTemporary);
  held.reset();

  auto fail = [&] {
    const int code = errno;
    ::unlink(backupTemporary.c_str());
    if (journalFile.get() >= 0) ::unlink(journalTemporary.c_str());
    errno = code;
    return false;
  };
  if (journalFile.get() < 0) return fail();
  // The umask may have taken more than it should: recovery counts only
  // copies of mode 600.
  ContentDigester digester;
  if (::fchmod(backup.get(), 0600) != 0 || ::fchmod(journalFile.get(), 0600) != 0 ||
      !CopyContent(file, backup.get(), info.st_size, &digester)) {
    return fail();
  }
  journal.oldDigest = digester.value();
  if (!WriteAll(journalFile.get(), JournalHeaderText(journal)) || !Flush(journalFile.get())) {
    return fail();
  }
  const std::string identity = IdentityOf(info);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string random = OwnFileRandomPart();
    const std::string backupName =
        folder + OwnFilePrefix(base, OwnFileKind::kBackup, identity, ::getpid()) + random;
    const std::string journalName =
        folder + OwnFilePrefix(base, OwnFileKind::kJournal, identity, ::getpid()) + random;
    // The journal first: alone it holds nothing of the user's and is
    // removed as abandoned; the copy counts only once it has its journal.
    if (!GiveName(journalTemporary, journalName)) {
      if (errno == EEXIST) continue;
      return fail();
    }
    pendingJournal.reset();
    if (!GiveName(backupTemporary, backupName)) {
      const int code = errno;
      ::unlink(journalName.c_str());
      ::unlink(backupTemporary.c_str());
      errno = code;
      return false;
    }
    pendingBackup.reset();
    FlushFolderOf(journalName);
    copy.backupName = backupName;
    copy.journalName = journalName;
    copy.backup.reset(backup.release());
    copy.journal.reset(journalFile.release());
    return true;
  }
  errno = EEXIST;
  return fail();
}

void DropSaveCopy(SaveCopy& copy) {
  ::unlink(copy.backupName.c_str());
  // Once the copy is gone for good no recovery restores from it, even after
  // a power cut; the journal left alone is removed as abandoned.
  FlushFolderOf(copy.backupName);
  ::unlink(copy.journalName.c_str());
  copy.journal.reset(-1);
  copy.backup.reset(-1);
}

bool RestoreFromSaveCopy(SaveCopy& copy, int file) {
  struct stat info {};
  if (::fstat(copy.backup.get(), &info) != 0) return false;
  // Recorded before the file is emptied: from here on a prefix of the old
  // content is one of the save's own states.
  if (!WriteAll(copy.journal.get(), kJournalRestoreRecord) || ::ftruncate(file, 0) != 0 ||
      !CopyContent(copy.backup.get(), file, info.st_size)) {
    return false;
  }
  DropSaveCopy(copy);
  return true;
}

std::string KeepBackup(const std::string& backupName, std::string_view base) {
  const std::string folder = FolderPart(backupName);
  const std::string journal = PartnerOwnFileName(backupName);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string kept = folder + KeptBackupName(base);
    // A new name only: the rename fails rather than replace anything there.
    if (GiveName(backupName, kept)) {
      if (!journal.empty()) ::unlink(journal.c_str());
      return kept;
    }
    if (errno != EEXIST) break;
  }
  return backupName;
}

void RecoverSaveOf(const std::string& target, const std::string& shownName, int file, bool fresh) {
  struct stat info {};
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const std::string base = OwnFileBase(target);
  SaveJournal self = JournalIdentity(file, target);
  const std::string identity = IdentityOf(info);
  const std::string beside = FolderPart(target);
  for (const std::string& folder : FoldersOfCopies(beside)) {
    std::vector<OwnEntry> left;
    for (OwnEntry& entry : FolderIndex::instance().take(folder, base, fresh)) {
      if (entry.own.kind != OwnFileKind::kBackup) {
        left.push_back(std::move(entry));  // for the clean-up after the save
        continue;
      }
      struct stat look {};
      if (::lstat(entry.name.c_str(), &look) != 0 || !S_ISREG(look.st_mode)) continue;
      // Another user's copy of this very file beside it: never read or
      // touched, but the file may hold that user's cut-short save.
      if (look.st_uid != ::geteuid()) {
        if (folder == beside && entry.own.identity == identity) {
          AddFileInDoubtNotice(
              OtherUsersCutShortSaveMessage(shownName, UserName(look.st_uid), entry.name),
              entry.name);
        }
        continue;
      }
      // In the state folder only copies of this very file count; beside it,
      // a copy of a file that had its name before is this file's too.
      if (folder != beside && entry.own.identity != identity) continue;
      auto backup = OpenAbandoned(entry);
      if (!backup || !PrivateCopy(backup->info)) continue;
      const std::string journalName = PartnerOwnFileName(entry.name);
      auto journalFile = OpenAbandoned({journalName, entry.own}, O_RDWR | O_APPEND);
      if (!journalFile || !PrivateCopy(journalFile->info)) continue;  // not complete: never used
      const auto text = journalFile->info.st_size <= (off_t{1} << 28)
                            ? ReadAll(journalFile->file.get(),
                                      static_cast<std::uint64_t>(journalFile->info.st_size))
                            : std::nullopt;
      const auto journal = text ? ReadJournal(*text) : std::nullopt;
      FileAgainstJournal found = FileAgainstJournal::kChanged;
      if (journal && !journal->sameFileAs(self) && folder != beside && journal->path != target) {
        continue;  // another file's, of the same name elsewhere
      }
      const bool copyWhole =
          journal && static_cast<std::uint64_t>(backup->info.st_size) == journal->oldLength &&
          DigestOf(backup->file.get(), journal->oldLength) == journal->oldDigest;
      if (copyWhole && journal->sameFileAs(self)) {
        struct stat now {};
        if (::fstat(file, &now) == 0) {
          found = JudgeFile(*journal, static_cast<std::uint64_t>(now.st_size), RangeReader(file),
                            RangeReader(backup->file.get()));
        }
      }
      SaveCopy copy;
      copy.backupName = entry.name;
      copy.journalName = journalName;
      copy.backup.reset(backup->file.release());
      copy.journal.reset(journalFile->file.release());
      switch (found) {
        case FileAgainstJournal::kOld:
          DropSaveCopy(copy);
          break;
        case FileAgainstJournal::kCutShort:
          if (!RestoreFromSaveCopy(copy, file)) {
            std::string reason = SystemReason();
            throw Error(ErrorKind::Restore,
                        CannotRestoreFileMessage(shownName, KeepBackup(copy.backupName, base)),
                        std::move(reason));
          }
          AddRecoveryNotice(RestoredAfterCutShortSaveMessage(shownName));
          break;
        case FileAgainstJournal::kChanged: {
          std::string kept = KeepBackup(copy.backupName, base);
          AddFileInDoubtNotice(ChangedAfterCutShortSaveMessage(shownName, kept), kept);
          break;
        }
      }
    }
    FolderIndex::instance().giveBack(folder, base, std::move(left));
  }
}

void RemoveAbandonedFilesOf(const std::string& target) {
  const std::string base = OwnFileBase(target);
  for (const std::string& folder : FoldersOfCopies(FolderPart(target))) {
    for (const OwnEntry& entry : FolderIndex::instance().take(folder, base, false)) {
      // A copy is for recovery alone (with no journal, maybe an older
      // version's, it is only kept); a journal goes once its copy has.
      if (entry.own.kind == OwnFileKind::kBackup) continue;
      if (entry.own.kind == OwnFileKind::kJournal) {
        struct stat partner {};
        if (::lstat(PartnerOwnFileName(entry.name).c_str(), &partner) == 0) continue;
      }
      if (OpenAbandoned(entry)) ::unlink(entry.name.c_str());
    }
  }
}

}  // namespace qem::posix

// Files on POSIX systems.
//
// Readers cannot keep other programs from writing a file here (locks are
// only advisory). A regular file is saved by renaming a complete temporary
// file over it whenever the new file can be given everything the old one
// had, so a reader never sees it half-written; otherwise it is written in
// place with a backup of the old content at hand (see docs/reliability.md).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/pending_files.h"
#include "platform/posix/file_attributes.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/own_files.h"
#include "platform/save_journal.h"

namespace qem {

struct InputFile::Handle {
  int fd = -1;
  std::size_t sizeHint = 0;
};

namespace {

using posix::FileDescriptor;

// The batch of saves under way: the folders its renames await a flush in,
// and the files that replace old ones, renamed into place only once one
// flush of their file system has put them all on disk.
struct Batch {
  std::mutex mutex;
  bool on = false;
  bool newFiles = false;  // new files not flushed on their own
  std::set<std::string> folders;
  struct Rename {
    std::string temporaryName;
    std::string target;
    std::string fileName;  // as given, for the message
  };
  std::vector<Rename> renames;
  // While renames wait, a signal must not end the program before they are
  // made or dropped.
  std::optional<InPlaceWriteScope> waiting;
};

Batch& TheBatch() {
  static Batch batch;
  return batch;
}

bool InBatch() {
  Batch& batch = TheBatch();
  const std::lock_guard<std::mutex> lock(batch.mutex);
  return batch.on;
}

// The folder of `target`, flushed now or, in a batch, when it ends.
void FlushFolderNowOrWithTheBatch(const std::string& target, bool newFile) {
  Batch& batch = TheBatch();
  {
    const std::lock_guard<std::mutex> lock(batch.mutex);
    if (batch.on) {
      const std::size_t slash = target.rfind('/');
      batch.folders.insert(slash == std::string::npos ? "." : target.substr(0, slash + 1));
      batch.newFiles = batch.newFiles || newFile;
      return;
    }
  }
  posix::FlushFolderOf(target);
}

// The file a dangling symbolic link names, so that creating it keeps the link.
std::string FollowDanglingLinks(const std::string& fileName) {
  std::string path = fileName;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (target.front() != '/' && slash != std::string::npos) {
      target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

}  // namespace

struct FileReplacement::Save {
  enum class Way {
    kDevice,   // written as it is
    kRename,   // a temporary file renamed over the target at the end
    kInPlace,  // the target itself, its old content in a backup
    kOver,     // committed or abandoned
  };
  Way way = Way::kOver;
  std::string fileName;  // as given, for the messages
  std::string target;    // the file itself, symbolic links followed
  bool existed = false;
  struct stat old {};   // the target before the save, when it existed
  FileDescriptor file;  // the device, the temporary file or the target
  std::string temporaryName;
  std::optional<PendingFile> pending;        // the temporary file, for the signal handler
  posix::SaveCopy copy;                      // of the old content, written in place
  std::optional<InPlaceWriteScope> inPlace;  // keeps a signal from ending the program meanwhile
  off_t written = 0;
};

namespace {

using Save = FileReplacement::Save;

void DropTemporary(Save& save) {
  ::unlink(save.temporaryName.c_str());
  save.pending.reset();
  save.file.reset(-1);
  save.way = Save::Way::kOver;
}

// Ends a save by rename that failed: the temporary file goes, the target was
// never touched.
[[noreturn]] void FailTemporary(Save& save, ErrorKind kind, std::string message) {
  std::string reason = SystemReason();
  DropTemporary(save);
  throw Error(kind, message, std::move(reason));
}

// Puts the old content back from the backup; false, the backup kept, when
// even that fails.
bool RestoreFromBackup(Save& save) {
  save.way = Save::Way::kOver;
  const bool restored = posix::RestoreFromSaveCopy(save.copy, save.file.get());
  save.inPlace.reset();
  return restored;
}

[[noreturn]] void ThrowNotRestored(const Save& save, std::string reason) {
  throw Error(ErrorKind::Restore,
              CannotRestoreFileMessage(
                  save.fileName, posix::KeepBackup(save.copy.backupName, OwnFileBase(save.target))),
              std::move(reason));
}

// Ends a write in place that failed: the old content goes back.
[[noreturn]] void FailInPlace(Save& save) {
  std::string reason = SystemReason();
  if (RestoreFromBackup(save)) throw Error(ErrorKind::Write, kStreamWriteError, std::move(reason));
  ThrowNotRestored(save, std::move(reason));
}

// Starts a save by rename: a temporary file beside the target, which gets
// everything the old file has (`old`, if there is one). Returns false,
// having made nothing, when the old file cannot be replaced that way
// without a loss (the folder takes no new file; the owner, group, ACL or an
// extended attribute cannot be given to a new file): then it must be
// written in place.
bool StartByRename(Save& save, const struct stat* old) {
  if (save.target.empty() || save.target.back() == '/') {
    errno = EISDIR;
    ThrowCannotCreateFile(save.fileName);
  }
  // A signal that ends the program from the registration on removes the
  // temporary file; until then it waits.
  std::optional<SignalsHeld> held(std::in_place);
  // A new file gets 0666 less the umask, as any created file; a replacement
  // starts private and then takes the old file's attributes.
  const int temporary =
      posix::CreateTemporaryFor(save.target, old != nullptr ? 0600 : 0666, save.temporaryName);
  if (temporary < 0) {
    if (old != nullptr && (errno == EACCES || errno == EPERM)) return false;
    ThrowCannotCreateFile(save.fileName);
  }
  save.file.reset(temporary);
  save.pending.emplace(save.temporaryName);
  held.reset();
  if (old != nullptr && !posix::CopyAttributes(save.target, *old, temporary)) {
    DropTemporary(save);
    return false;
  }
  save.way = Save::Way::kRename;
  return true;
}

// Starts a write over the regular file itself, so that it stays the same
// file (its links, owner, group, mode, ACL and attributes untouched): its
// old content is copied to a backup first, then it is emptied for the new.
void StartInPlace(Save& save) {
  save.inPlace.emplace();
  save.file.reset(::open(save.target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (save.file.get() < 0 || ::fstat(save.file.get(), &opened) != 0) {
    ThrowCannotCreateFile(save.fileName);
  }
  if (!S_ISREG(opened.st_mode) || opened.st_dev != save.old.st_dev ||
      opened.st_ino != save.old.st_ino) {
    errno = EBUSY;  // replaced meanwhile
    ThrowCannotCreateFile(save.fileName);
  }
  // A copy an earlier save left when it was killed may hold the last whole
  // content; the new copy must not be made of a half-written file.
  posix::RecoverSaveOf(save.target, save.fileName, save.file.get(), false);
  if (::fstat(save.file.get(), &opened) != 0) ThrowCannotCreateFile(save.fileName);
  save.old = opened;
  // No signal handler removes the copy: after a kill mid-write it is the
  // only whole copy of the old content.
  if (!posix::MakeSaveCopy(save.target, save.file.get(), save.copy)) {
    ThrowCannotCreateFile(save.fileName);
  }
  if (::ftruncate(save.file.get(), 0) != 0) {
    std::string reason = SystemReason();
    posix::DropSaveCopy(save.copy);
    throw Error(ErrorKind::Create, CannotCreateFileMessage(save.fileName), std::move(reason));
  }
  save.way = Save::Way::kInPlace;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& fileName) : save_(std::make_unique<Save>()) {
  Save& save = *save_;
  save.fileName = fileName;
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    if (errno != ENOENT) ThrowCannotCreateFile(fileName);
    save.target = FollowDanglingLinks(fileName);
    StartByRename(save, nullptr);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ThrowCannotCreateFile(fileName);
  }
  // A device, a FIFO: the bytes go to whatever reads it.
  if (!S_ISREG(info.st_mode)) {
    save.file.reset(::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (save.file.get() < 0) ThrowCannotCreateFile(fileName);
    save.way = Save::Way::kDevice;
    return;
  }
  // Renaming over a file needs no right to write it; a file the user has made
  // read-only is refused, as writing it in place would be.
  if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0) {
    ThrowCannotCreateFile(fileName);
  }
  // The file itself, not a symbolic link to it, so the link stays.
  char* real = ::realpath(fileName.c_str(), nullptr);
  if (real == nullptr) ThrowCannotCreateFile(fileName);
  save.target = real;
  std::free(real);
  save.existed = true;
  save.old = info;
  // A new file in place of one with other names would leave them the old
  // content; such a file is written in place, as is one whose folder or
  // attributes do not allow a faithful replacement.
  if (info.st_nlink > 1 || !StartByRename(save, &save.old)) StartInPlace(save);
}

FileReplacement::~FileReplacement() {
  try {
    abandon();
  } catch (const Error&) {
    // The backup keeps the old content under a name no save removes.
  }
}

void FileReplacement::write(std::string_view bytes) {
  Save& save = *save_;
  if (bytes.empty()) return;
  switch (save.way) {
    case Save::Way::kDevice:
      if (!posix::WriteAll(save.file.get(), bytes)) {
        save.way = Save::Way::kOver;
        ThrowStreamWriteError();
      }
      return;
    case Save::Way::kRename:
      if (!posix::WriteAll(save.file.get(), bytes))
        FailTemporary(save, ErrorKind::Write, std::string(kStreamWriteError));
      return;
    case Save::Way::kInPlace:
      // The journal is told first: recovery then knows every byte the file
      // may hold.
      if (!posix::WriteAll(save.copy.journal.get(),
                           JournalPieceRecords(bytes, static_cast<std::uint64_t>(save.written))) ||
          !posix::WriteAllAt(save.file.get(), bytes, save.written)) {
        FailInPlace(save);
      }
      save.written += static_cast<off_t>(bytes.size());
      return;
    case Save::Way::kOver:
      errno = EBADF;
      ThrowStreamWriteError();
  }
}

void FileReplacement::commit() {
  Save& save = *save_;
  switch (save.way) {
    case Save::Way::kDevice:
      save.way = Save::Way::kOver;
      if (!save.file.close()) ThrowStreamWriteError();
      return;
    case Save::Way::kRename: {
      // A file that replaces another is on disk before its name is; in a
      // batch, it waits for the batch's end, when one flush serves them all.
      if (save.existed && InBatch()) {
        if (!save.file.close()) {
          FailTemporary(save, ErrorKind::Write, std::string(kStreamWriteError));
        }
        Batch& batch = TheBatch();
        const std::lock_guard<std::mutex> lock(batch.mutex);
        batch.renames.push_back({save.temporaryName, save.target, save.fileName});
        if (!batch.waiting) batch.waiting.emplace();
        save.pending.reset();
        save.way = Save::Way::kOver;
        return;
      }
      // A new one in a batch is flushed with the rest at the batch's end.
      const bool flushLater = !save.existed && InBatch();
      if (!flushLater && !posix::Flush(save.file.get())) {
        FailTemporary(save, ErrorKind::Write, std::string(kStreamWriteError));
      }
      // The lock must outlive the descriptor closed here, until the rename is done.
      const FileDescriptor lock(::fcntl(save.file.get(), F_DUPFD_CLOEXEC, 0));
      if (!save.file.close()) FailTemporary(save, ErrorKind::Write, std::string(kStreamWriteError));
      if (::rename(save.temporaryName.c_str(), save.target.c_str()) != 0) {
        FailTemporary(save, ErrorKind::Create, CannotCreateFileMessage(save.fileName));
      }
      save.pending.reset();
      save.way = Save::Way::kOver;
      FlushFolderNowOrWithTheBatch(save.target, flushLater);
      break;
    }
    case Save::Way::kInPlace:
      if (!posix::Flush(save.file.get())) FailInPlace(save);
      posix::DropSaveCopy(save.copy);
      save.way = Save::Way::kOver;
      save.inPlace.reset();
      break;
    case Save::Way::kOver:
      errno = EBADF;
      ThrowStreamWriteError();
  }
  posix::RemoveAbandonedFilesOf(save.target);
}

void FileReplacement::abandon() {
  Save& save = *save_;
  switch (save.way) {
    case Save::Way::kRename:
      DropTemporary(save);
      return;
    case Save::Way::kInPlace:
      if (!RestoreFromBackup(save)) ThrowNotRestored(save, SystemReason());
      return;
    case Save::Way::kDevice:
    case Save::Way::kOver:
      save.way = Save::Way::kOver;
      return;
  }
}

InputFile::InputFile(const std::string& fileName) : handle_(std::make_unique<Handle>()) {
  handle_->fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (handle_->fd < 0 || ::fstat(handle_->fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    if (handle_->fd >= 0) {
      if (S_ISDIR(info.st_mode)) errno = EISDIR;
      const int code = errno;
      ::close(handle_->fd);
      errno = code;
    }
    ThrowCannotOpenFile(fileName);
  }
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    handle_->sizeHint = static_cast<std::size_t>(info.st_size);
  }
}

InputFile::~InputFile() { ::close(handle_->fd); }

std::size_t InputFile::sizeHint() const { return handle_->sizeHint; }

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    // A signal noted while a file is written in place ends the reading, so
    // that the save is abandoned (a pipe's reader waits in read()).
    if (QuitSignal() != 0) {
      errno = EINTR;
      ThrowStreamReadError();
    }
    const ssize_t got = ::read(handle_->fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowStreamReadError();
  }
}

std::string ReadWholeFile(const std::string& fileName) {
  InputFile file(fileName);
  std::string bytes;
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(used + (used < 65536 ? 65536 : used));
    const std::size_t got = file.read(bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

void RestoreAbandonedSave(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  char* real = ::realpath(fileName.c_str(), nullptr);
  if (real == nullptr) return;
  const std::string target(real);
  std::free(real);
  // A file this user may not write cannot be mended; it is read as it is.
  FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return;
  posix::RecoverSaveOf(target, fileName, file.get(), true);
}

void BeginBatchOfSaves() {
  Batch& batch = TheBatch();
  const std::lock_guard<std::mutex> lock(batch.mutex);
  batch.on = true;
}

std::vector<Error> FlushBatchOfSaves() {
  Batch& batch = TheBatch();
  const std::lock_guard<std::mutex> lock(batch.mutex);
  std::vector<Error> failures;
  // The content of every file first: one flush of each file system.
  std::set<std::string> waiting;
  for (const Batch::Rename& rename : batch.renames) {
    const std::size_t slash = rename.target.rfind('/');
    waiting.insert(slash == std::string::npos ? "." : rename.target.substr(0, slash + 1));
  }
  std::set<dev_t> flushed;
  for (const auto* folders : {&batch.folders, &waiting}) {
    for (const std::string& folder : *folders) {
      struct stat info {};
      if (::stat(folder.c_str(), &info) != 0 || flushed.count(info.st_dev) != 0) continue;
      if (!batch.newFiles && folders == &batch.folders) continue;
      FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() >= 0 && ::syncfs(dir.get()) == 0) flushed.insert(info.st_dev);
    }
  }
  for (const Batch::Rename& rename : batch.renames) {
    if (::rename(rename.temporaryName.c_str(), rename.target.c_str()) != 0) {
      std::string reason = SystemReason();
      ::unlink(rename.temporaryName.c_str());
      failures.emplace_back(ErrorKind::Create, CannotCreateFileMessage(rename.fileName),
                            std::move(reason));
    }
  }
  waiting.insert(batch.folders.begin(), batch.folders.end());
  for (const std::string& folder : waiting) posix::FlushFolderOf(folder);
  for (const Batch::Rename& rename : batch.renames) posix::RemoveAbandonedFilesOf(rename.target);
  batch.renames.clear();
  batch.folders.clear();
  batch.newFiles = false;
  batch.waiting.reset();
  return failures;
}

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
  FileReplacement replacement(fileName);
  replacement.write(bytes);
  replacement.commit();
}

}  // namespace qem

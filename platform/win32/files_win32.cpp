// Files over the Windows API: reading shares reading only, writing shares
// nothing, and a disk file is replaced through a temporary file beside it so
// that a failure leaves the old file as it was.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_file_names.h"

namespace qem {
namespace {

// Closes a handle on every path out of a scope.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard() { close(); }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle;
  }
  bool close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// WriteFile takes at most a DWORD at a time; this keeps each call moderate.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kWriteChunk));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// The folder part of a file name, separator included ("" for none).
std::string FolderOf(const std::string& fileName) {
  const std::size_t cut = fileName.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : fileName.substr(0, cut + 1);
}

// The user's temporary folder, separator included.
std::string TemporaryFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return IdentityText(info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

// A new file `prefix` + random, shared with nobody while it is open (which
// keeps every clean-up away from it); its name goes to `name`.
HANDLE CreateOwnFile(const std::string& prefix, DWORD access, DWORD attributes, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + OwnFileRandomPart();
    const HANDLE file =
        CreateFileA(name.c_str(), access, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes a device or other non-disk target as it is.
void WriteToDevice(const std::string& fileName, std::string_view bytes) {
  HandleGuard file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowCannotCreateFile(fileName);
  if (!WriteAll(file.get(), bytes)) ThrowStreamWriteError();
  if (!file.close()) ThrowStreamWriteError();
}

// What the existing `fileName` is, looked at without keeping anyone out:
// whether it is a disk file, and its links and identity.
struct Existing {
  bool opened = false;
  bool disk = false;
  bool known = false;  // `info` filled
  BY_HANDLE_FILE_INFORMATION info{};
};

Existing LookAt(const std::string& fileName) {
  Existing existing;
  HandleGuard probe(CreateFileA(fileName.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.valid()) return existing;
  existing.opened = true;
  existing.disk = GetFileType(probe.get()) == FILE_TYPE_DISK;
  existing.known = existing.disk && GetFileInformationByHandle(probe.get(), &existing.info);
  return existing;
}

// True while the process `pid` runs. A process we may not look at counts as
// running: only one that is certainly gone gives up its files.
bool ProcessIsRunning(DWORD pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Calls `found(entry)` for each of our files for `base` in `folder` whose
// maker is gone; whoever still holds one open keeps it, as a file shared
// with nobody cannot be opened or deleted. With `identity`, only backups of
// that file (a shared temporary folder holds others' too).
template <typename Found>
void ForEachAbandonedIn(const std::string& folder, const std::string& base,
                        const std::string* identity, Found found) {
  WIN32_FIND_DATAA entry;
  const HANDLE search = FindFirstFileA((folder + "." + base + ".qem2txt-*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const auto own = ReadOwnFileName(entry.cFileName, base);
    if (!own || own->maker > 0xffffffffu) continue;
    if (identity != nullptr && (own->kind != OwnFileKind::kBackup || own->identity != *identity)) {
      continue;
    }
    const auto pid = static_cast<DWORD>(own->maker);
    if (pid == GetCurrentProcessId() || ProcessIsRunning(pid)) continue;
    found(entry);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

void RemoveAbandonedIn(const std::string& folder, const std::string& base,
                       const std::string* identity) {
  ForEachAbandonedIn(folder, base, identity, [&](const WIN32_FIND_DATAA& entry) {
    DeleteFileA((folder + entry.cFileName).c_str());
  });
}

void RemoveAbandonedFilesOf(const std::string& fileName, const Existing& before) {
  const std::string folder = FolderOf(fileName);
  const std::string base = OwnFileBase(fileName);
  RemoveAbandonedIn(folder, base, nullptr);
  const std::string temporaryFolder = TemporaryFolder();
  if (temporaryFolder.empty()) return;
  for (const Existing& file : {before, LookAt(fileName)}) {
    if (!file.known) continue;
    const std::string identity = IdentityOf(file.info);
    RemoveAbandonedIn(temporaryFolder, base, &identity);
  }
}

// Copies `size` bytes of `from` to `to`, both from their start, cuts `to`
// there and flushes it; false on any failure.
bool CopyContent(HANDLE from, HANDLE to, std::uint64_t size) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) ||
      !SetFilePointerEx(to, start, nullptr, FILE_BEGIN)) {
    return false;
  }
  std::string buffer(kWriteChunk, '\0');
  for (std::uint64_t done = 0; done < size;) {
    const auto want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), size - done));
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), want, &got, nullptr)) return false;
    if (got == 0) {
      SetLastError(ERROR_HANDLE_EOF);  // the file shrank under us
      return false;
    }
    if (!WriteAll(to, std::string_view(buffer.data(), got))) return false;
    done += got;
  }
  return SetEndOfFile(to) && FlushFileBuffers(to);
}

// Writes `bytes` to a new file beside `fileName` and puts it in its place:
// by ReplaceFile over an existing file, which gives the new file the old
// one's ACL, attributes and streams. Returns false, having changed nothing,
// when the old file must be written in place instead (the folder takes no
// new file, or the old file may be written but not replaced).
bool ReplaceWithNewFile(const std::string& fileName, std::string_view bytes, bool exists,
                        DWORD attributes) {
  std::string tempName;
  HandleGuard temp(CreateOwnFile(
      FolderOf(fileName) +
          OwnFilePrefix(OwnFileBase(fileName), OwnFileKind::kTemporary, {}, GetCurrentProcessId()),
      GENERIC_WRITE, attributes, tempName));
  if (!temp.valid()) {
    if (exists && GetLastError() == ERROR_ACCESS_DENIED) return false;
    ThrowCannotCreateFile(fileName);
  }
  const bool written = WriteAll(temp.get(), bytes) && FlushFileBuffers(temp.get());
  if (!temp.close() || !written) {
    std::string reason = SystemReason();
    DeleteFileA(tempName.c_str());
    throw Error(ErrorKind::Write, kStreamWriteError, std::move(reason));
  }
  if (!exists) {
    if (MoveFileExA(tempName.c_str(), fileName.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    std::string reason = SystemReason();
    DeleteFileA(tempName.c_str());
    throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
  }
  if (ReplaceFileA(fileName.c_str(), tempName.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    return true;
  }
  const DWORD error = GetLastError();
  // The old file is gone and the new one kept its temporary name: finish the move.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  std::string reason = SystemReason();
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
  }
  DeleteFileA(tempName.c_str());
  if (error == ERROR_ACCESS_DENIED) return false;
  throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
}

// Puts back into `file` (the disk file `fileName`, open for reading and
// writing) the content of an abandoned backup of that very file, which a
// save killed while writing it in place left, and removes the backup. Should
// several be there, the newest holds the content the file had last. When the
// content cannot be put back, the backup is kept and the error names it.
void RestoreAbandonedBackup(const std::string& fileName, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return;
  const std::string identity = IdentityOf(info);
  const std::string base = OwnFileBase(fileName);
  std::string newest;
  FILETIME newestTime{};
  std::vector<std::string> backups;
  std::vector<std::string> folders{FolderOf(fileName)};
  const std::string temporaryFolder = TemporaryFolder();
  if (!temporaryFolder.empty()) folders.push_back(temporaryFolder);
  for (const std::string& folder : folders) {
    ForEachAbandonedIn(folder, base, &identity, [&](const WIN32_FIND_DATAA& entry) {
      const std::string name = folder + entry.cFileName;
      if (std::find(backups.begin(), backups.end(), name) != backups.end()) return;
      backups.push_back(name);
      if (newest.empty() || CompareFileTime(&entry.ftLastWriteTime, &newestTime) > 0) {
        newest = name;
        newestTime = entry.ftLastWriteTime;
      }
    });
  }
  if (newest.empty()) return;
  // Shared with nobody: a save still at work holding it open keeps it.
  HandleGuard backup(CreateFileA(newest.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!backup.valid()) return;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(backup.get(), &size) ||
      !CopyContent(backup.get(), file, static_cast<std::uint64_t>(size.QuadPart))) {
    std::string reason = SystemReason();
    backup.close();
    const std::string kept = FolderOf(newest) + KeptBackupName(base);
    const bool renamed = MoveFileExA(newest.c_str(), kept.c_str(), 0) != 0;
    throw Error(ErrorKind::Restore, CannotRestoreFileMessage(fileName, renamed ? kept : newest),
                std::move(reason));
  }
  backup.close();
  // Removed only once the file holds the old content again.
  for (const std::string& name : backups) DeleteFileA(name.c_str());
}

// Writes `bytes` over the disk file `fileName` itself, so that it stays the
// same file (its links, ACL and attributes untouched). The old content is
// first copied to a backup; a failed write puts it back. Should even that
// fail, the backup stays and the error names it.
void WriteInPlaceKeepingABackup(const std::string& fileName, std::string_view bytes) {
  HandleGuard file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid()) ThrowCannotCreateFile(fileName);
  // A backup an earlier save left when it was killed holds the last whole
  // content; the new backup must not be made of a half-written file.
  RestoreAbandonedBackup(fileName, file.get());
  if (!GetFileInformationByHandle(file.get(), &info)) ThrowCannotCreateFile(fileName);
  const std::uint64_t oldSize = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const std::string own = OwnFilePrefix(OwnFileBase(fileName), OwnFileKind::kBackup,
                                        IdentityOf(info), GetCurrentProcessId());
  std::string backupName;
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  HandleGuard backup(
      CreateOwnFile(FolderOf(fileName) + own, access, FILE_ATTRIBUTE_NORMAL, backupName));
  if (!backup.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    backup.reset(CreateOwnFile(TemporaryFolder() + own, access, FILE_ATTRIBUTE_NORMAL, backupName));
  }
  if (!backup.valid()) ThrowCannotCreateFile(fileName);
  if (!CopyContent(file.get(), backup.get(), oldSize)) {
    std::string reason = SystemReason();
    backup.close();
    DeleteFileA(backupName.c_str());
    throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
  }
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) && WriteAll(file.get(), bytes) &&
      SetEndOfFile(file.get()) && FlushFileBuffers(file.get())) {
    backup.close();
    DeleteFileA(backupName.c_str());
    return;
  }
  std::string reason = SystemReason();
  const bool restored = CopyContent(backup.get(), file.get(), oldSize);
  backup.close();
  if (restored) {
    DeleteFileA(backupName.c_str());
    throw Error(ErrorKind::Write, kStreamWriteError, std::move(reason));
  }
  const std::string kept = FolderOf(backupName) + KeptBackupName(OwnFileBase(fileName));
  const bool renamed = MoveFileExA(backupName.c_str(), kept.c_str(), 0) != 0;
  throw Error(ErrorKind::Restore, CannotRestoreFileMessage(fileName, renamed ? kept : backupName),
              std::move(reason));
}

}  // namespace

struct InputFile::Handle {
  HANDLE file;
  std::size_t sizeHint;
};

InputFile::InputFile(const std::string& fileName) {
  // A folder cannot be opened this way (that needs FILE_FLAG_BACKUP_SEMANTICS).
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowCannotOpenFile(fileName);
  std::size_t sizeHint = 0;
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX) {
    sizeHint = static_cast<std::size_t>(size.QuadPart);
  }
  handle_ = std::make_unique<Handle>(Handle{file, sizeHint});
}

InputFile::~InputFile() { CloseHandle(handle_->file); }

std::size_t InputFile::sizeHint() const { return handle_->sizeHint; }

std::size_t InputFile::read(char* buffer, std::size_t size) {
  const DWORD chunk = static_cast<DWORD>(std::min(size, kWriteChunk));
  DWORD got = 0;
  if (!ReadFile(handle_->file, buffer, chunk, &got, nullptr)) {
    // A pipe whose writer has gone is at its end, not broken.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    ThrowStreamReadError();
  }
  return got;
}

std::string ReadWholeFile(const std::string& fileName) {
  InputFile file(fileName);
  std::string bytes;
  char buffer[64 * 1024];
  while (const std::size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

namespace {

// Saves `bytes` as a whole, by the rules above.
void SaveWholeFile(const std::string& fileName, std::string_view bytes) {
  const DWORD existing = GetFileAttributesA(fileName.c_str());
  // A read-only file cannot be created over, so it is not replaced either
  // (renaming over it would succeed on some systems).
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    ThrowCannotCreateFile(fileName);
  }
  const Existing before = existing != INVALID_FILE_ATTRIBUTES ? LookAt(fileName) : Existing{};
  if (before.opened && !before.disk) {
    WriteToDevice(fileName, bytes);
    return;
  }
  // A file this user may not write, or that another program has open
  // keeping writers out, is refused as it is: before any new file is made.
  if (existing != INVALID_FILE_ATTRIBUTES) {
    HandleGuard writable(CreateFileA(fileName.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writable.valid()) ThrowCannotCreateFile(fileName);
  }
  // A new file in place of one with other names would leave them the old
  // content; such a file is written in place, as is one that may be written
  // but not replaced.
  const bool linked = before.known && before.info.nNumberOfLinks > 1;
  // A new file starts with the hidden and system marks ReplaceFile expects.
  constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const DWORD kept = existing == INVALID_FILE_ATTRIBUTES ? 0 : (existing & kKeptAttributes);
  if (linked || !ReplaceWithNewFile(fileName, bytes, existing != INVALID_FILE_ATTRIBUTES,
                                    kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) {
    WriteInPlaceKeepingABackup(fileName, bytes);
  }
  RemoveAbandonedFilesOf(fileName, before);
}

}  // namespace

// The content is gathered here and saved whole at the commit: a refusal the
// system gives only when the file is put in place (ReplaceFile denied) then
// still finds every byte for the write in place. Nothing is touched before.
struct FileReplacement::Save {
  std::string fileName;
  std::string bytes;
  bool over = false;
};

FileReplacement::FileReplacement(const std::string& fileName) : save_(std::make_unique<Save>()) {
  save_->fileName = fileName;
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::write(std::string_view bytes) {
  if (save_->over) {
    SetLastError(ERROR_INVALID_HANDLE);
    ThrowStreamWriteError();
  }
  save_->bytes.append(bytes);
}

void FileReplacement::commit() {
  if (save_->over) {
    SetLastError(ERROR_INVALID_HANDLE);
    ThrowStreamWriteError();
  }
  save_->over = true;
  SaveWholeFile(save_->fileName, save_->bytes);
}

void FileReplacement::abandon() {
  save_->over = true;
  save_->bytes.clear();
}

void RestoreAbandonedSave(const std::string& fileName) {
  const Existing existing = LookAt(fileName);
  if (!existing.known) return;
  // A file this user may not write, or that another program holds open,
  // cannot be mended now; it is read as it is.
  HandleGuard file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return;
  RestoreAbandonedBackup(fileName, file.get());
}

// The bytes are all here already: saved without a copy.
void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
  SaveWholeFile(fileName, bytes);
}

}  // namespace qem

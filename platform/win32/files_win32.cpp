// Files over the Windows API: reading shares reading only, writing shares
// nothing, and a disk file is replaced through a temporary file beside it so
// that a failure leaves the old file as it was.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/recovery_notices.h"
#include "platform/save_journal.h"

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

// The user's own folder for copies of files whose folder takes no new file,
// separator included: %LOCALAPPDATA%\qem2txt, made when `create`; "" when
// there is none (never the temporary folder, which may not outlive a crash).
std::string UserStateFolder(bool create) {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  const std::string folder = std::string(buffer, length) + "\\qem2txt";
  if (create) CreateDirectoryA(folder.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {};
  }
  return folder + "\\";
}

// Where copies of `fileName` may be: beside it, and the state folder.
std::vector<std::string> FoldersOfCopies(const std::string& fileName) {
  std::vector<std::string> folders{FolderOf(fileName)};
  const std::string state = UserStateFolder(false);
  if (!state.empty() && state != folders.front()) folders.push_back(state);
  return folders;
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
    found(entry, *own);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

// Our temporary files, and journals whose copy is gone; a copy of the old
// content is for recovery alone.
void RemoveAbandonedFilesOf(const std::string& fileName) {
  const std::string base = OwnFileBase(fileName);
  for (const std::string& folder : FoldersOfCopies(fileName)) {
    ForEachAbandonedIn(
        folder, base, nullptr, [&](const WIN32_FIND_DATAA& entry, const OwnFileName& own) {
          const std::string name = folder + entry.cFileName;
          if (own.kind == OwnFileKind::kBackup) return;
          if (own.kind == OwnFileKind::kJournal &&
              GetFileAttributesA(PartnerOwnFileName(name).c_str()) != INVALID_FILE_ATTRIBUTES) {
            return;
          }
          DeleteFileA(name.c_str());
        });
  }
}

// Copies `size` bytes of `from` to `to`, both from their start, cuts `to`
// there and flushes it; false on any failure.
bool CopyContent(HANDLE from, HANDLE to, std::uint64_t size, ContentDigester* digest = nullptr) {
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
    const std::string_view piece(buffer.data(), got);
    if (digest != nullptr) digest->add(piece);
    if (!WriteAll(to, piece)) return false;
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

// The account that owns the file open as `file` when it is not the user
// this process runs as ("" when it is ours); "an unknown user" when that
// cannot be told, which counts as another user's.
std::string OtherOwnerOf(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return "an unknown user";
  }
  bool ours = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) char buffer[256];
    DWORD length = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
      ours = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
    }
    CloseHandle(token);
  }
  std::string name;
  if (!ours) {
    char account[256];
    char domain[256];
    DWORD accountLength = sizeof account;
    DWORD domainLength = sizeof domain;
    SID_NAME_USE use{};
    name = LookupAccountSidA(nullptr, owner, account, &accountLength, domain, &domainLength, &use)
               ? std::string(account, accountLength)
               : std::string("an unknown user");
  }
  LocalFree(descriptor);
  return name;
}

// What a journal says a file is: its volume, index and creation time.
SaveJournal JournalIdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  SaveJournal journal;
  journal.device = info.dwVolumeSerialNumber;
  journal.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  const std::uint64_t born =
      (std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32) | info.ftCreationTime.dwLowDateTime;
  journal.bornSeconds = static_cast<std::int64_t>(born / 10'000'000);
  journal.bornNanoseconds = static_cast<std::int64_t>(born % 10'000'000) * 100;
  return journal;
}

std::optional<std::string> ReadRangeOf(HANDLE file, std::uint64_t offset, std::uint64_t length) {
  if (length > kWriteChunk * 64) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return std::nullopt;
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(bytes.size() - done, kWriteChunk));
    if (!ReadFile(file, bytes.data() + done, want, &got, nullptr) || got == 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

std::uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

std::optional<std::uint64_t> DigestOf(HANDLE file, std::uint64_t size) {
  ContentDigester digester;
  for (std::uint64_t at = 0; at < size; at += kWriteChunk) {
    const auto bytes = ReadRangeOf(file, at, std::min<std::uint64_t>(kWriteChunk, size - at));
    if (!bytes) return std::nullopt;
    digester.add(*bytes);
  }
  return digester.value();
}

// Gives a copy that is not restored a name no clean-up removes; its journal goes.
std::string KeepBackup(const std::string& backupName, const std::string& base) {
  const std::string kept = FolderOf(backupName) + KeptBackupName(base);
  const bool renamed = MoveFileExA(backupName.c_str(), kept.c_str(), 0) != 0;
  if (renamed) DeleteFileA(PartnerOwnFileName(backupName).c_str());
  return renamed ? kept : backupName;
}

// Puts the old content back from `backup` into `file`, the journal told
// first, and removes the copy, then the journal.
bool RestoreFrom(HANDLE backup, HANDLE journal, HANDLE file) {
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(journal, end, nullptr, FILE_END) ||
      !WriteAll(journal, kJournalRestoreRecord)) {
    return false;
  }
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
         CopyContent(backup, file, SizeOf(backup));
}

// Recovery for `file` (the disk file `fileName`, open for reading and
// writing): a copy of exactly this file beside it or in the state folder,
// its maker gone and nobody holding it, whose journal proves the file is as
// the cut-short save left it, has its old content put back; a file changed
// since is left and the copy kept under a name no save removes. Each case
// is said (platform/recovery_notices.h).
void RecoverSave(const std::string& fileName, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return;
  const std::string identity = IdentityOf(info);
  const SaveJournal self = JournalIdentityOf(info);
  const std::string base = OwnFileBase(fileName);
  std::vector<std::string> backups;
  for (const std::string& folder : FoldersOfCopies(fileName)) {
    ForEachAbandonedIn(folder, base, &identity,
                       [&](const WIN32_FIND_DATAA& entry, const OwnFileName&) {
                         backups.push_back(folder + entry.cFileName);
                       });
  }
  for (const std::string& name : backups) {
    // Shared with nobody: a save still at work holding either keeps both.
    HandleGuard backup(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string journalName = PartnerOwnFileName(name);
    HandleGuard journalFile(CreateFileA(journalName.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!backup.valid() || !journalFile.valid()) continue;  // held, or not complete
    // Another user's copy beside a shared file is never read.
    if (const std::string other = OtherOwnerOf(backup.get()); !other.empty()) {
      AddFileInDoubtNotice(OtherUsersCutShortSaveMessage(fileName, other, name), name);
      continue;
    }
    if (!OtherOwnerOf(journalFile.get()).empty()) continue;
    const std::uint64_t journalSize = SizeOf(journalFile.get());
    const auto text = journalSize <= (std::uint64_t{1} << 28)
                          ? ReadRangeOf(journalFile.get(), 0, journalSize)
                          : std::nullopt;
    const auto journal = text ? ReadJournal(*text) : std::nullopt;
    FileAgainstJournal found = FileAgainstJournal::kChanged;
    if (journal && journal->sameFileAs(self) && SizeOf(backup.get()) == journal->oldLength &&
        DigestOf(backup.get(), journal->oldLength) == journal->oldDigest) {
      const HANDLE copy = backup.get();
      found = JudgeFile(
          *journal, SizeOf(file),
          [file](std::uint64_t at, std::uint64_t length) { return ReadRangeOf(file, at, length); },
          [copy](std::uint64_t at, std::uint64_t length) { return ReadRangeOf(copy, at, length); });
    }
    switch (found) {
      case FileAgainstJournal::kOld:
        backup.close();
        journalFile.close();
        DeleteFileA(name.c_str());
        DeleteFileA(journalName.c_str());
        break;
      case FileAgainstJournal::kCutShort: {
        const bool restored = RestoreFrom(backup.get(), journalFile.get(), file);
        std::string reason = SystemReason();
        backup.close();
        journalFile.close();
        if (!restored) {
          throw Error(ErrorKind::Restore,
                      CannotRestoreFileMessage(fileName, KeepBackup(name, base)),
                      std::move(reason));
        }
        DeleteFileA(name.c_str());
        DeleteFileA(journalName.c_str());
        AddRecoveryNotice(RestoredAfterCutShortSaveMessage(fileName));
        break;
      }
      case FileAgainstJournal::kChanged: {
        backup.close();
        journalFile.close();
        std::string kept = KeepBackup(name, base);
        AddFileInDoubtNotice(ChangedAfterCutShortSaveMessage(fileName, kept), kept);
        break;
      }
    }
  }
}

// Writes `bytes` to a new file `prefix` + random and flushes it; its name
// goes to `name`. False, nothing left, on failure.
bool WriteNewFile(const std::string& prefix, std::string_view bytes, std::string& name) {
  HandleGuard file(CreateOwnFile(prefix, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, name));
  if (!file.valid()) return false;
  const bool written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  if (file.close() && written) return true;
  const DWORD error = GetLastError();
  DeleteFileA(name.c_str());
  SetLastError(error);
  return false;
}

// Writes `bytes` over the disk file `fileName` itself, so that it stays the
// same file (its links, ACL and attributes untouched). A complete copy of
// the old content and a journal of the new one are made first, under
// temporary names, flushed and renamed; a failed write puts the old content
// back. Should even that fail, the copy stays and the error names it.
void WriteInPlaceKeepingABackup(const std::string& fileName, std::string_view bytes) {
  HandleGuard file(CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid()) ThrowCannotCreateFile(fileName);
  // A copy an earlier save left when it was killed may hold the last whole
  // content; the new copy must not be made of a half-written file.
  RecoverSave(fileName, file.get());
  if (!GetFileInformationByHandle(file.get(), &info)) ThrowCannotCreateFile(fileName);
  const std::uint64_t oldSize = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const std::string base = OwnFileBase(fileName);
  const std::string temporary =
      OwnFilePrefix(base, OwnFileKind::kTemporary, {}, GetCurrentProcessId());
  std::string folder = FolderOf(fileName);
  std::string backupTemporary;
  HandleGuard backup(CreateOwnFile(folder + temporary, GENERIC_READ | GENERIC_WRITE,
                                   FILE_ATTRIBUTE_NORMAL, backupTemporary));
  if (!backup.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    folder = UserStateFolder(true);
    if (!folder.empty()) {
      backup.reset(CreateOwnFile(folder + temporary, GENERIC_READ | GENERIC_WRITE,
                                 FILE_ATTRIBUTE_NORMAL, backupTemporary));
    }
  }
  if (!backup.valid()) ThrowCannotCreateFile(fileName);
  SaveJournal journal = JournalIdentityOf(info);
  char full[MAX_PATH * 4];
  const DWORD fullLength = GetFullPathNameA(fileName.c_str(), sizeof full, full, nullptr);
  journal.path =
      fullLength > 0 && fullLength < sizeof full ? std::string(full, fullLength) : fileName;
  journal.oldLength = oldSize;
  ContentDigester digester;
  std::string journalTemporary;
  const bool copied = CopyContent(file.get(), backup.get(), oldSize, &digester);
  journal.oldDigest = digester.value();
  // Every piece of the new content is known: the journal holds them all
  // before the file is touched.
  if (!copied || !backup.close() ||
      !WriteNewFile(folder + temporary, JournalHeaderText(journal) + JournalPieceRecords(bytes, 0),
                    journalTemporary)) {
    std::string reason = SystemReason();
    backup.close();
    DeleteFileA(backupTemporary.c_str());
    throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
  }
  const std::string identity = IdentityOf(info);
  std::string backupName;
  std::string journalName;
  for (int attempt = 0; attempt < 100 && backupName.empty(); ++attempt) {
    const std::string random = OwnFileRandomPart();
    journalName = folder +
                  OwnFilePrefix(base, OwnFileKind::kJournal, identity, GetCurrentProcessId()) +
                  random;
    // The journal first; the copy counts only once it has its journal. No
    // flag to replace: a name already there makes the move fail.
    if (!MoveFileExA(journalTemporary.c_str(), journalName.c_str(), MOVEFILE_WRITE_THROUGH)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    const std::string candidate =
        folder + OwnFilePrefix(base, OwnFileKind::kBackup, identity, GetCurrentProcessId()) +
        random;
    if (MoveFileExA(backupTemporary.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH)) {
      backupName = candidate;
    } else {
      MoveFileExA(journalName.c_str(), journalTemporary.c_str(), 0);
    }
  }
  if (backupName.empty()) {
    std::string reason = SystemReason();
    DeleteFileA(backupTemporary.c_str());
    DeleteFileA(journalTemporary.c_str());
    DeleteFileA(journalName.c_str());
    throw Error(ErrorKind::Create, CannotCreateFileMessage(fileName), std::move(reason));
  }
  // Held, shared with nobody, while the file is written: no recovery takes them.
  backup.reset(CreateFileA(backupName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  HandleGuard journalFile(CreateFileA(journalName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()) &&
      WriteAll(file.get(), bytes) && SetEndOfFile(file.get()) && FlushFileBuffers(file.get())) {
    backup.close();
    journalFile.close();
    DeleteFileA(backupName.c_str());
    DeleteFileA(journalName.c_str());
    return;
  }
  std::string reason = SystemReason();
  const bool restored = backup.valid() && journalFile.valid() &&
                        RestoreFrom(backup.get(), journalFile.get(), file.get());
  backup.close();
  journalFile.close();
  if (restored) {
    DeleteFileA(backupName.c_str());
    DeleteFileA(journalName.c_str());
    throw Error(ErrorKind::Write, kStreamWriteError, std::move(reason));
  }
  throw Error(ErrorKind::Restore, CannotRestoreFileMessage(fileName, KeepBackup(backupName, base)),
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
  RemoveAbandonedFilesOf(fileName);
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
  RecoverSave(fileName, file.get());
}

// Each save there is flushed as it is made.
void BeginBatchOfSaves() {}
std::vector<Error> FlushBatchOfSaves() { return {}; }

// The bytes are all here already: saved without a copy.
void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
  SaveWholeFile(fileName, bytes);
}

}  // namespace qem

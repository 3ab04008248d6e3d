// Files over the Windows API: reading shares reading only, writing shares
// nothing, and a disk file is replaced through a temporary file beside it so
// that a failure leaves the old file as it was.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"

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

// A new, empty file beside `fileName`, open for writing and shared with
// nobody; its name goes to `tempName`.
HANDLE CreateTemporaryBeside(const std::string& fileName, DWORD attributes, std::string& tempName) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(fileName) + "~qem" + std::to_string(GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = stem + "-" + std::to_string(counter++) + ".tmp";
    const HANDLE file =
        CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes a device or other non-disk target in place.
void WriteInPlace(const std::string& fileName, std::string_view bytes) {
  HandleGuard file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowCannotCreateFile(fileName);
  if (!WriteAll(file.get(), bytes)) ThrowSystemFailure(kStreamWriteError);
  if (!file.close()) ThrowSystemFailure(kStreamWriteError);
}

// True when `fileName` names something other than a disk file: a device
// such as NUL or CON, a pipe.
bool IsNonDiskTarget(const std::string& fileName) {
  HandleGuard probe(CreateFileA(fileName.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return probe.valid() && GetFileType(probe.get()) != FILE_TYPE_DISK;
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

// The writer's process id in a temporary name "~qem<pid>-<n>.tmp", or 0.
DWORD WriterOfTemporary(const std::string& name) {
  constexpr std::string_view kPrefix = "~qem";
  if (!name.starts_with(kPrefix) || !name.ends_with(".tmp")) return 0;
  DWORD pid = 0;
  std::size_t i = kPrefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    pid = pid * 10 + static_cast<DWORD>(name[i] - '0');
  }
  return (i > kPrefix.size() && i < name.size() && name[i] == '-') ? pid : 0;
}

// Removes the temporary files that saves killed before their rename left
// beside `fileName`. Those of running writers, this one included, stay.
void RemoveLeftoverTemporaries(const std::string& fileName) {
  const std::string folder = FolderOf(fileName);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "~qem*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD pid = WriterOfTemporary(found.cFileName);
    if (pid == 0 || pid == GetCurrentProcessId() || ProcessIsRunning(pid)) continue;
    DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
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
    ThrowSystemFailure(kStreamReadError);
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

void WriteWholeFile(const std::string& fileName, std::string_view bytes) {
  const DWORD existing = GetFileAttributesA(fileName.c_str());
  // A read-only file cannot be created over, so it is not replaced either
  // (renaming over it would succeed on some systems).
  if (existing != INVALID_FILE_ATTRIBUTES &&
      (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    ThrowCannotCreateFile(fileName);
  }
  if (existing != INVALID_FILE_ATTRIBUTES && IsNonDiskTarget(fileName)) {
    WriteInPlace(fileName, bytes);
    return;
  }
  // A replaced file keeps its hidden, system and archive marks.
  constexpr DWORD kKeptAttributes =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD kept = existing == INVALID_FILE_ATTRIBUTES ? 0 : (existing & kKeptAttributes);
  const DWORD attributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  std::string tempName;
  HandleGuard temp(CreateTemporaryBeside(fileName, attributes, tempName));
  if (!temp.valid()) ThrowCannotCreateFile(fileName);

  const bool written = WriteAll(temp.get(), bytes) && FlushFileBuffers(temp.get());
  if (!temp.close() || !written) {
    std::string reason = SystemReason();
    DeleteFileA(tempName.c_str());
    throw Error(std::string(kStreamWriteError), std::move(reason));
  }
  if (!MoveFileExA(tempName.c_str(), fileName.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::string reason = SystemReason();
    DeleteFileA(tempName.c_str());
    throw Error(CannotCreateFileMessage(fileName), std::move(reason));
  }
  RemoveLeftoverTemporaries(fileName);
}

}  // namespace qem

// File stamps and the update lock over the Windows API.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_stamp.h"
#include "platform/update_lock.h"

namespace qem {

FileStamp StampOf(const std::string& fileName) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    stamp.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                     ? FileStamp::Kind::Missing
                     : FileStamp::Kind::Unknown;
    return stamp;
  }
  stamp.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileStamp::Kind::Other
                                                                       : FileStamp::Kind::Regular;
  stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  // A replaced file keeps its name but not its creation time.
  stamp.file =
      (std::uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
  return stamp;
}

// A mutex named after the file's full path, in upper case as the file
// system compares names: every instance of the session that updates the
// same file meets the same mutex.
struct FileUpdateLock::Handle {
  HANDLE mutex = nullptr;
  bool held = false;
};

FileUpdateLock::FileUpdateLock(const std::string& fileName, std::chrono::milliseconds patience)
    : handle_(std::make_unique<Handle>()) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(fileName.c_str(), sizeof full, full, nullptr);
  std::string path = length > 0 && length < sizeof full ? std::string(full, length) : fileName;
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string name =
      "Local\\qem2txt-update-" + std::to_string(std::hash<std::string>{}(path));
  handle_->mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // The session's own namespace: another user's session cannot open it.
  if (handle_->mutex == nullptr) {
    handle_->held = true;
    return;
  }
  const DWORD waited = WaitForSingleObject(handle_->mutex, static_cast<DWORD>(patience.count()));
  handle_->held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

FileUpdateLock::~FileUpdateLock() {
  if (handle_->mutex == nullptr) return;
  if (handle_->held) ReleaseMutex(handle_->mutex);
  CloseHandle(handle_->mutex);
}

bool FileUpdateLock::held() const { return handle_->held; }

}  // namespace qem

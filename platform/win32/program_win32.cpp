#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/own_file_names.h"
#include "platform/program.h"
#include "platform/program_system.h"

namespace qem {

std::string ProgramFileName() {
  // GetModuleFileNameA fills the whole buffer when the name does not fit.
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

namespace program_system {

const std::string_view kSeparator = "\\";
const std::string_view kSeparators = "\\:";

bool Exists(const std::string& fileName) {
  return GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The rights of a folder under Program Files are in its access control list,
// which only an attempt reads for sure; the probe goes when its handle closes.
bool FolderWritable(const std::string& folder) {
  const std::string probe =
      folder + "\\" + OwnFilePrefix("dic.txt", OwnFileKind::kTemporary, {}, GetCurrentProcessId()) +
      OwnFileRandomPart();
  const HANDLE file = CreateFileA(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string ConfigurationFolder() {
  std::string value(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableA("APPDATA", value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

std::uint64_t ThisProcessId() { return GetCurrentProcessId(); }

// Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that
// appeared meanwhile.
bool NameWithoutReplacing(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD failure = GetLastError();
  DeleteFileA(from.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return false;
  SetLastError(failure);
  ThrowCannotCreateFile(to);
}

}  // namespace program_system
}  // namespace qem

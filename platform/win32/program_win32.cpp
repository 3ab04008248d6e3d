#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/program.h"

namespace qem {
namespace {

std::string FolderOf(const std::string& fileName) {
  const std::size_t cut = fileName.find_last_of("\\:");
  return cut == std::string::npos ? "." : fileName.substr(0, cut);
}

bool Exists(const std::string& fileName) {
  return GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether a file can be made in the folder. The rights of a folder under
// Program Files are in its access control list, which only an attempt reads
// for sure; the probe is gone when its handle closes.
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

std::string Environment(const char* name) {
  std::string value(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

}  // namespace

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

DictionaryPlaces DictionaryPlacesOfThisProgram() {
  DictionaryPlaces places;
  const std::string program = ProgramFileName();
  const std::string folder = FolderOf(program);
  places.besideProgram = DictionaryFileNameFor(program, "\\:");
  places.besideExists = Exists(places.besideProgram);
  places.folderWritable = FolderWritable(folder);
  const std::string appData = Environment("APPDATA");
  if (!appData.empty()) places.users = appData + "\\qem2txt\\dic.txt";
  places.example = FolderOf(folder) + "\\share\\qem2txt\\dic.txt";
  places.exampleExists = Exists(places.example);
  return places;
}

bool CreateFileOnce(const std::string& fileName, std::string_view bytes) {
  if (Exists(fileName)) return false;
  const std::string temporary =
      FolderOf(fileName) + "\\" +
      OwnFilePrefix(OwnFileBase(fileName), OwnFileKind::kTemporary, {}, GetCurrentProcessId()) +
      OwnFileRandomPart();
  WriteWholeFile(temporary, bytes);
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that
  // appeared meanwhile.
  if (MoveFileExA(temporary.c_str(), fileName.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD failure = GetLastError();
  DeleteFileA(temporary.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return false;
  SetLastError(failure);
  ThrowCannotCreateFile(fileName);
}

}  // namespace qem

#include "platform/program.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace qem {

std::string DictionaryFileNameFor(std::string_view programFileName, std::string_view separators) {
  const std::size_t cut = programFileName.find_last_of(separators);
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view{} : programFileName.substr(0, cut + 1);
  return std::string(folder) + "dic.txt";
}

std::string ChosenDictionaryFile(const DictionaryPlaces& places) {
  if (places.besideExists || places.users.empty()) return places.besideProgram;
  if (places.folderWritable && !places.exampleExists) return places.besideProgram;
  return places.users;
}

std::string DefaultDictionaryFileName() {
  return ChosenDictionaryFile(DictionaryPlacesOfThisProgram());
}

std::string DictionaryFileToRead(const DictionaryPlaces& places) {
  const std::string chosen = ChosenDictionaryFile(places);
  std::error_code failure;
  if (chosen == places.users && places.exampleExists &&
      !std::filesystem::exists(std::filesystem::path(chosen), failure) && !failure) {
    return places.example;
  }
  return chosen;
}

std::string PrepareDictionaryFile(const DictionaryPlaces& places) {
  const std::string chosen = ChosenDictionaryFile(places);
  if (chosen != places.users) return chosen;
  try {
    const std::filesystem::path file = std::filesystem::path(chosen);
    std::error_code failure;
    if (std::filesystem::exists(file, failure) || failure) return chosen;
    std::filesystem::create_directories(file.parent_path(), failure);
    if (failure) return chosen;
    const std::string example = places.exampleExists ? ReadWholeFile(places.example) : "";
    CreateFileOnce(chosen, example);
  } catch (const std::exception&) {  // the load says what is wrong with the file
  }
  return chosen;
}

}  // namespace qem

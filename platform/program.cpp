/*
 * Decides which dictionary file a run uses and creates a missing one without replacing anything.
 * DictionaryPlacesOfThisProgram gathers facts about the program and the user into one struct,
 * ChosenDictionaryFile picks from it by fixed rules, and reading and preparing both start from
 * that pick. The facts are a snapshot, so the code that may create a file looks at the disk again
 * first.
 */
#include "platform/program.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/program_system.h"

namespace qem {
namespace {

using program_system::kSeparator;

// The folder a file name is in; "." for a bare name.
std::string FolderOf(const std::string& fileName) {
  const std::size_t cut = fileName.find_last_of(program_system::kSeparators);
  if (cut == std::string::npos) return ".";
  // A cut at 0 keeps the separator, so "/qem" gives "/" and not an empty name; "/usr/bin/qem"
  // gives "/usr/bin".
  return fileName.substr(0, cut == 0 ? 1 : cut);
}

// FOLDER/PART/PART... with the system's separator.
std::string Joined(std::string folder, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) {
    folder += kSeparator;
    folder += part;
  }
  return folder;
}

}  // namespace

std::string DictionaryFileNameFor(std::string_view programFileName, std::string_view separators) {
  const std::size_t cut = programFileName.find_last_of(separators);
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view{} : programFileName.substr(0, cut + 1);
  return std::string(folder) + "dic.txt";
}

std::string ChosenDictionaryFile(const DictionaryPlaces& places) {
  // A file already beside the program wins even over an installed example; with no user's name
  // there is no other place to offer.
  if (places.besideExists || places.users.empty()) return places.besideProgram;
  // An installed example outweighs a writable folder, so someone with rights to the system's
  // folders still gets a dictionary of their own.
  if (places.folderWritable && !places.exampleExists) return places.besideProgram;
  return places.users;
}

DictionaryPlaces DictionaryPlacesOfThisProgram() {
  DictionaryPlaces places;
  const std::string program = ProgramFileName();
  const std::string folder = FolderOf(program);
  places.besideProgram = DictionaryFileNameFor(program, program_system::kSeparators);
  places.besideExists = program_system::Exists(places.besideProgram);
  places.folderWritable = program_system::FolderWritable(folder);
  const std::string configuration = program_system::ConfigurationFolder();
  if (!configuration.empty()) places.users = Joined(configuration, {"qem2txt", "dic.txt"});
  // One folder up from the program's: "/usr/bin/qem" leads to "/usr/share/qem2txt/dic.txt".
  places.example = Joined(FolderOf(folder), {"share", "qem2txt", "dic.txt"});
  places.exampleExists = program_system::Exists(places.example);
  return places;
}

std::string DefaultDictionaryFileName() {
  return ChosenDictionaryFile(DictionaryPlacesOfThisProgram());
}

std::string DictionaryFileToRead(const DictionaryPlaces& places) {
  const std::string chosen = ChosenDictionaryFile(places);
  std::error_code failure;
  // Only a definite absence leads to the example; when the check itself fails, the user's file may
  // be there and stays the answer.
  if (chosen == places.users && places.exampleExists &&
      !std::filesystem::exists(std::filesystem::path(chosen), failure) && !failure) {
    return places.example;
  }
  return chosen;
}

std::string PrepareDictionaryFile(const DictionaryPlaces& places) {
  const std::string chosen = ChosenDictionaryFile(places);
  // An empty users name leaves here too, since the choice is then the file beside the program.
  if (chosen != places.users) return chosen;
  try {
    const std::filesystem::path file(chosen);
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

bool CreateFileOnce(const std::string& fileName, std::string_view bytes) {
  // This only spares the write when the name is taken; a file that appears later is caught by
  // NameWithoutReplacing.
  if (program_system::Exists(fileName)) return false;
  // Written whole under a name of our own first, so that the file appears
  // complete or not at all.
  const std::string temporary =
      Joined(FolderOf(fileName), {OwnFilePrefix(OwnFileBase(fileName), OwnFileKind::kTemporary, {},
                                                program_system::ThisProcessId()) +
                                  OwnFileRandomPart()});
  WriteWholeFile(temporary, bytes);
  // Both names lie in one folder because a hard link cannot cross file systems.
  return program_system::NameWithoutReplacing(temporary, fileName);
}

}  // namespace qem

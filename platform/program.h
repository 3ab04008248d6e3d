#pragma once
// The program's own file name and the names derived from it, among them the
// dictionary both programs use.

#include <string>
#include <string_view>

namespace qem {

// The program's full file name as the system reports it.
std::string ProgramFileName();

// The dictionary file for a program file name: the name cut after its last
// folder separator, followed by "dic.txt". `separators` are "/" on POSIX and
// "\\:" on Windows.
std::string DictionaryFileNameFor(std::string_view programFileName, std::string_view separators);

// What the place of the dictionary is decided from.
struct DictionaryPlaces {
  std::string besideProgram;    // "dic.txt" in the program's folder
  bool besideExists = false;    // that file (or anything by its name) is there
  bool folderWritable = false;  // the user may create files in the program's folder
  std::string users;            // the user's own dictionary; "" when there is no home
  std::string example;          // PREFIX/share/qem2txt/dic.txt
  bool exampleExists = false;   // the program is installed with its shared files
};

// The dictionary both programs use: the one beside the program when it is
// there, or when the program's folder is the user's to write and no
// installed example sits beside it (a portable copy, an unpacked zip, a
// build); otherwise, for an installed program, the user's own.
std::string ChosenDictionaryFile(const DictionaryPlaces& places);

// The places for this program and this user, as the system says:
// $XDG_CONFIG_HOME/qem2txt/dic.txt (default ~/.config/qem2txt/dic.txt) on
// POSIX, %APPDATA%\qem2txt\dic.txt on Windows; the example in
// <program folder>/../share/qem2txt/dic.txt.
DictionaryPlaces DictionaryPlacesOfThisProgram();

// ChosenDictionaryFile(DictionaryPlacesOfThisProgram()).
std::string DefaultDictionaryFileName();

// The file the batch command reads without -d: the chosen one, or the
// installed example while the user's own does not exist yet (the desktop
// program makes it at its first start), so that both read the same lines.
std::string DictionaryFileToRead(const DictionaryPlaces& places);

// For the desktop program's start: when the user's own dictionary is the
// chosen one and is missing, makes it and its folder, a copy of the example
// or empty, all at once and never over a file that appeared meanwhile. A
// failure is left to the load, which then says it cannot open the file.
// Returns the chosen file.
std::string PrepareDictionaryFile(const DictionaryPlaces& places);

// Creates `fileName` holding `bytes` unless something by that name exists:
// the file appears whole or not at all. False when it existed. Throws
// Error(CannotCreateFileMessage) when it cannot be made.
bool CreateFileOnce(const std::string& fileName, std::string_view bytes);

}  // namespace qem

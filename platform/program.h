#pragma once
// The program's own file name and the names derived from it.

#include <string>
#include <string_view>

namespace qem {

// The program's full file name as the system reports it.
std::string ProgramFileName();

// The dictionary file for a program file name: the name cut after its last
// folder separator, followed by "dic.txt". `separators` are "/" on POSIX and
// "\\:" on Windows.
std::string DictionaryFileNameFor(std::string_view programFileName, std::string_view separators);

// The dictionary file beside this program.
std::string DefaultDictionaryFileName();

}  // namespace qem

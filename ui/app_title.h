#pragma once
// The application's title, shown on error boxes and the taskbar.

#include <string>
#include <string_view>

namespace qem {

// The program file's name without its folder (cut after the last of
// `separators`) and without everything from its first "." on, every
// character but the first changed to lower case:
// "C:\\Tools\\QEM2TXT.EXE" -> "Qem2txt", "/usr/bin/qem2txt" -> "qem2txt".
std::string ApplicationTitleFor(std::string_view programFileName, std::string_view separators);

}  // namespace qem

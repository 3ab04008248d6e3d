#pragma once
// The application's title, shown on error boxes and the taskbar.

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem {

// The program file's name without its folder (cut after the last of
// `separators`) and without everything from its first "." on, every
// character but the first lower-cased by `codePage`'s case rules, one
// character at a time: "C:\\Tools\\QEM2TXT.EXE" -> "Qem2txt",
// "/usr/bin/qem2txt" -> "qem2txt". `codePage` is that of the name's bytes;
// a separator or "." inside a double-byte character does not count.
std::string ApplicationTitleFor(std::string_view programFileName, std::string_view separators,
                                const CodePage& codePage);

}  // namespace qem

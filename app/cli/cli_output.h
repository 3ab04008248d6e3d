#pragma once
// Where a result goes when an output folder is given.

#include <string>
#include <string_view>

namespace qem::cli {

// DIR joined with the input's file name, its extension (from the last "."
// on, unless that is the name's first character) replaced by ".txt":
// "in/a.qem" -> "DIR/a.txt", "notes" -> "DIR/notes.txt".
std::string OutputFileInFolder(std::string_view folder, std::string_view input);

}  // namespace qem::cli

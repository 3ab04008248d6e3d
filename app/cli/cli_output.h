#pragma once
// Where a result goes: standard output, an open descriptor named as a file,
// or a file (one named by -o, or one in the output folder).

#include <optional>
#include <string>
#include <string_view>

namespace qem::cli {

// DIR joined with the input's file name, its extension (from the last "."
// on, unless that is the name's first character) replaced by ".txt":
// "in/a.qem" -> "DIR/a.txt", "notes" -> "DIR/notes.txt".
std::string OutputFileInFolder(std::string_view folder, std::string_view input);

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// stand for: writing to it keeps what the caller opened (a file opened for
// appending stays appended to), where replacing the file behind it would not.
// Nothing for any other name, and always on Windows.
std::optional<int> DescriptorNamedBy(std::string_view fileName);

struct ResultTarget {
  enum class Kind { StandardOutput, Descriptor, File } kind = Kind::StandardOutput;
  int descriptor = 1;    // Kind::Descriptor
  std::string fileName;  // as given; for messages also with the streams
};

// What `-o NAME` or a name in the output folder means.
ResultTarget TargetNamed(const std::string& fileName);

}  // namespace qem::cli

#pragma once
// The open and save file choosers: a modal dialog that returns the chosen
// file name, or nothing when the user cancels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qem {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Runs the dialog; the file name as the file system takes it, or nullopt.
  virtual std::optional<std::string> execute() = 0;
};

// The choosers' settings, shared by every toolkit. Filters are written as
// "description|pattern|description|pattern...", patterns separated by ";".
inline constexpr std::string_view kOpenDialogFilter =
    "QEM files|*.qem|Text files|*.txt|All files|*.*";
inline constexpr std::string_view kSaveDialogFilter = "Text files|*.txt|All files|*.*";
inline constexpr std::string_view kSaveDialogDefaultExtension = "txt";

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.qem", "*.*"
};

// Splits a "description|pattern|..." filter; a trailing description without
// a pattern is dropped.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// `fileName` with "." and `extension` appended when its last component
// (after the last of `separators`) holds no "."; otherwise unchanged.
std::string WithDefaultExtension(std::string_view fileName, std::string_view extension,
                                 std::string_view separators);

}  // namespace qem

#pragma once
// What each system answers for platform/program.cpp: the parts of finding
// the dictionary's place and of making a file once that differ between
// POSIX and Windows.

#include <cstdint>
#include <string>
#include <string_view>

namespace qem::program_system {

// "/" on POSIX; "\\" on Windows, which also cuts a name after a drive's ":".
extern const std::string_view kSeparator;
extern const std::string_view kSeparators;

// Anything by that name is there (a link counts, whatever it points to).
bool Exists(const std::string& fileName);

// The user may create files in the folder.
bool FolderWritable(const std::string& folder);

// The user's configuration folder: $XDG_CONFIG_HOME or ~/.config on POSIX,
// %APPDATA% on Windows; "" when there is none.
std::string ConfigurationFolder();

std::uint64_t ThisProcessId();

// Gives the complete file `from` the name `to` unless something has that
// name; `from` is gone afterwards either way. False when `to` existed.
// Throws Error(CannotCreateFileMessage(to)) for any other failure.
bool NameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace qem::program_system

#pragma once
// The Windows command-line word rule, portable so that it can be tested here.

#include <string>
#include <string_view>

namespace qem {

// The first word after the program's own name in a whole command line.
// Words are separated by blanks and control characters (bytes <= 32);
// double quotes group blanks into a word and are themselves dropped.
// Returns "" when there is no such word.
std::string FirstCommandLineArgument(std::string_view commandLine);

// The word with index `index` (0 = the program's name) by the same rule.
std::string CommandLineWord(std::string_view commandLine, int index);

}  // namespace qem

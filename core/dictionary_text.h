#pragma once
// Whether a dictionary file is text that its line list holds whole. Reading
// into lines and writing them back changes nothing but the breaks, unless
// the text ends at a NUL byte before the file does, or the file is UTF-16 or
// UTF-32 text, which breaks up wherever a byte of a character is 10 or 13.
// One rule for every program that reads a dictionary: the batch command
// refuses such a file, the desktop program says at start that the run's
// entries cannot be saved into it and never rewrites it.

#include <string>
#include <string_view>

namespace qem {

// Why the lines of a dictionary file cannot hold `bytes` whole, in words
// that follow the file's name ("is UTF-16 text; save it in the code page"),
// or "" when they can. `bytes` is what reading looks at (ReadLineFileBytes).
std::string WhyLinesCannotHold(std::string_view bytes);

// "dictionary dic.txt is UTF-16 text; save it in the code page": the batch
// command's message for a dictionary it refuses.
std::string DictionaryNotTextMessage(std::string_view fileName, std::string_view why);

// Said at start and on Reload Dictionary: the list was read, but the exit
// will not write it back.
std::string EntriesCannotBeSavedMessage(std::string_view fileName, std::string_view why);

}  // namespace qem

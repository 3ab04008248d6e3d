#pragma once
// The batch command's failure messages, in one style:
// "cannot open dictionary dic.txt: No such file or directory" -- what failed,
// the role of the file (dictionary, input, output), its name as given, and
// the system's reason when there is one.

#include <exception>
#include <string>

namespace qem::cli {

// A failure while loading the dictionary.
std::string DictionaryFailure(const std::exception& failure, const std::string& dictionary);

// A dictionary that recovery left as it found it, which may hold a save
// that was cut short; its old content is kept in `keptCopy`.
std::string DictionaryInDoubtFailure(const std::string& dictionary, const std::string& keptCopy);

// A failure while converting `input` ("-": standard input) into `output`
// (the name given with -o or in the output folder; "": standard output).
// Opening and reading fail on the input, creating and writing on the output,
// anything else is the conversion's.
std::string ConversionFailure(const std::exception& failure, const std::string& input,
                              const std::string& output);

// "cannot create output folder out: Permission denied".
std::string OutputFolderFailure(const std::string& folder, const std::string& reason);

}  // namespace qem::cli

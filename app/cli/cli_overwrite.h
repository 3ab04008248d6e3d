#pragma once
// The command only reads its dictionary and its inputs: a result must never
// replace one of them, under whatever name the command line reaches it
// (another spelling, a symbolic or a hard link).

#include <optional>
#include <string>

#include "app/cli/cli_options.h"

namespace qem::cli {

// The file a result for `input` is written to; "" for standard output.
std::string OutputNameFor(const CliOptions& options, const std::string& input);

// Why the command must not run, when a result would replace the dictionary
// or an input: "output s.qem would replace input s.qem". Standard output
// counts when it is a regular file (`> s.qem`, `>> dic.txt`).
std::optional<std::string> ResultOverReadFile(const CliOptions& options,
                                              const std::string& dictionaryFile);

// Why the command must not run, when two results in the output folder would
// be one file, each overwriting the other: names that differ but reach the
// same file through a symbolic or a hard link ("outputs out/a.txt and
// out/b.txt are the same file"). Names that are the same are refused while
// the options are read.
std::optional<std::string> ResultsThatAreOneFile(const CliOptions& options);

}  // namespace qem::cli

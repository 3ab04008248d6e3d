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

}  // namespace qem::cli

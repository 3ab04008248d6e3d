#pragma once
// Carrying out a parsed qem2txt-cli command.

#include <ostream>

#include "app/cli/cli_options.h"

namespace qem::cli {

// Loads the dictionary, then converts the inputs one after the other and
// writes each result. Stops at the first failure: it is reported on `err`
// and the status is 1; results written before it stay, the failing input
// writes nothing.
int RunCli(const CliOptions& options, std::ostream& err);

}  // namespace qem::cli

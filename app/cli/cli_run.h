#pragma once
// Carrying out a parsed qem2txt-cli command.

#include <ostream>

#include "app/cli/cli_options.h"

namespace qem::cli {

// Loads the dictionary, then converts the inputs one after the other and
// writes each result. A failing input is reported on `err` and replaces no
// file (a stream keeps the lines written before the failure); the command
// stops there, or with --keep-going goes on with the next input, and exits 1.
// Results written before a failure stay.
int RunCli(const CliOptions& options, std::ostream& err);

}  // namespace qem::cli

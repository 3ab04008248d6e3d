// qem2txt-cli: converts QEM files in batch, exactly as the desktop program's
// Load followed by Save would.

#include <iostream>

#include "app/cli/cli_options.h"
#include "app/cli/cli_run.h"
#include "app/cli/cli_signals.h"
#include "app/cli/cli_stdio.h"

int main(int argc, char** argv) {
  qem::cli::UseBinaryStandardStreams();
  qem::cli::RemoveTemporaryFilesOnSignals();
  const qem::cli::ParseResult parsed = qem::cli::ParseCliOptions(argc, argv, std::cout, std::cerr);
  if (!parsed.options) return parsed.exitCode;
  return qem::cli::RunCli(*parsed.options, std::cerr);
}

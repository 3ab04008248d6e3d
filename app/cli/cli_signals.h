#pragma once
// What the batch command does when it is interrupted or terminated.

namespace qem::cli {

// On SIGINT, SIGTERM and SIGHUP: removes the temporary file of a result being
// written (the target stays as it was), then ends as the signal would have.
// A signal the command was started with ignored stays ignored.
void RemoveTemporaryFilesOnSignals();

}  // namespace qem::cli

#include "app/cli/cli_overwrite.h"

#include <map>

#include "app/cli/cli_output.h"
#include "platform/file_identity.h"

namespace qem::cli {
namespace {

// The files the command reads, by identity, with the role and name to show.
std::map<FileIdentity, std::string> ReadFiles(const CliOptions& options,
                                              const std::string& dictionaryFile) {
  std::map<FileIdentity, std::string> read;
  for (const std::string& input : options.inputs) {
    if (input == kStandardInputName) continue;
    if (const auto identity = IdentityOfFile(input)) read.emplace(*identity, "input " + input);
  }
  // The dictionary last: when it is an input too, it is named as the dictionary.
  if (dictionaryFile == kStandardStreamName) return read;
  if (const auto identity = IdentityOfFile(dictionaryFile)) {
    read.insert_or_assign(*identity, "the dictionary " + dictionaryFile);
  }
  return read;
}

std::optional<FileIdentity> IdentityOfTarget(const ResultTarget& target) {
  switch (target.kind) {
    case ResultTarget::Kind::StandardOutput:
      return IdentityOfRegularFileOpenAs(1);
    case ResultTarget::Kind::Descriptor:
      return IdentityOfRegularFileOpenAs(target.descriptor);
    case ResultTarget::Kind::File:
      break;
  }
  return IdentityOfFile(target.fileName);
}

}  // namespace

std::string OutputNameFor(const CliOptions& options, const std::string& input) {
  if (options.outputFile)
    return *options.outputFile == kStandardStreamName ? "" : *options.outputFile;
  if (options.outputDir) return OutputFileInFolder(*options.outputDir, input);
  return {};
}

std::optional<std::string> ResultOverReadFile(const CliOptions& options,
                                              const std::string& dictionaryFile) {
  const std::map<FileIdentity, std::string> read = ReadFiles(options, dictionaryFile);
  for (const std::string& input : options.inputs) {
    const std::string output = OutputNameFor(options, input);
    const std::optional<FileIdentity> identity =
        IdentityOfTarget(TargetNamed(output.empty() ? "-" : output));
    if (!identity) continue;
    const auto found = read.find(*identity);
    if (found != read.end()) {
      return (output.empty() ? std::string("standard output") : "output " + output) +
             " would replace " + found->second;
    }
  }
  return std::nullopt;
}

}  // namespace qem::cli

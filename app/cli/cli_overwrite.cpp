#include "app/cli/cli_overwrite.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <variant>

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
      // Descriptor 1 is standard output, which the shell may have redirected to one of the files
      // read.
      return IdentityOfRegularFileOpenAs(1);
    case ResultTarget::Kind::Descriptor:
      return IdentityOfRegularFileOpenAs(target.descriptor);
    case ResultTarget::Kind::File:
      break;
  }
  return IdentityOfFile(target.fileName);
}

// What a result's target comes to: the file it is, or, when there is none
// yet, the name it will be created under, its links resolved (a dangling
// link's target is created).
std::variant<FileIdentity, std::string> TargetOf(const std::string& fileName) {
  namespace fs = std::filesystem;
  if (const auto identity = IdentityOfFile(fileName)) return *identity;
  std::error_code failure;
  fs::path path = fileName;
  // A dangling link, followed as the system follows it (at most 40 deep).
  for (int depth = 0; depth < 40 && fs::is_symlink(path, failure); ++depth) {
    const fs::path target = fs::read_symlink(path, failure);
    if (failure) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const fs::path resolved = fs::weakly_canonical(path, failure);
  return failure ? path.string() : resolved.string();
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
    // A target without an identity, such as a file that does not exist yet, cannot match a file
    // being read.
    if (!identity) continue;
    const auto found = read.find(*identity);
    if (found != read.end()) {
      return (output.empty() ? std::string("standard output") : "output " + output) +
             " would replace " + found->second;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ResultsThatAreOneFile(const CliOptions& options) {
  if (!options.outputDir) return std::nullopt;
  std::map<std::variant<FileIdentity, std::string>, std::string> seen;
  for (const std::string& input : options.inputs) {
    const std::string output = OutputNameFor(options, input);
    const auto [first, inserted] = seen.emplace(TargetOf(output), output);
    if (!inserted && first->second != output) {
      return "outputs " + first->second + " and " + output + " are the same file";
    }
  }
  return std::nullopt;
}

}  // namespace qem::cli

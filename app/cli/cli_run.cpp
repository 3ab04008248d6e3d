#include "app/cli/cli_run.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "app/cli/cli_check.h"
#include "app/cli/cli_convert.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_output.h"
#include "app/cli/cli_overwrite.h"
#include "app/cli/cli_stdio.h"
#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/program.h"

namespace qem::cli {
namespace {

std::unique_ptr<CodePage> ChosenCodePage(const CliOptions& options) {
  if (!options.codePage) return UserCodePage();
  // The case rules still follow the user's language (Turkish dotted i).
  return MakeCodePage(*options.codePage, LocaleFromEnvironment().language);
}

// The text the source pane would hold after loading `input`.
std::string SourcePaneText(const std::string& input, const CodePage& codePage) {
  if (input == kStandardInputName) {
    return NormalisePaneText(ReadStandardInput(kMemoCapacity), codePage, kMemoCapacity);
  }
  return ReadPaneText(input, codePage, kMemoCapacity);
}

// Every converted line ends with CR LF; lf keeps the LF alone.
void DropCarriageReturns(std::string& result) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (result[i] == '\r' && i + 1 < result.size() && result[i + 1] == '\n') continue;
    result[kept++] = result[i];
  }
  result.resize(kept);
}

// The result pane's text for `input`. A conversion stopped at the capacity
// throws, and its partial result is dropped: half a file is no result.
std::string ConvertInput(const std::string& input, const LineList& dictionary,
                         const CodePage& codePage, const CliOptions& options) {
  std::string result =
      ConvertSourceText(SourcePaneText(input, codePage), dictionary, codePage, options.jobs);
  if (options.lineBreak == LineBreak::Lf) DropCarriageReturns(result);
  return result;
}

void Deliver(const std::string& output, const std::string& result) {
  const ResultTarget target =
      TargetNamed(output.empty() ? std::string(kStandardStreamName) : output);
  switch (target.kind) {
    case ResultTarget::Kind::StandardOutput:
      return WriteStandardOutput(result);
    case ResultTarget::Kind::Descriptor:
      return WriteDescriptor(target.descriptor, result);
    case ResultTarget::Kind::File:
      return WriteWholeFile(target.fileName, result);
  }
}

// Creates the output folder and its missing parents, as mkdir -p does.
std::optional<std::string> CreateOutputFolder(const std::string& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return OutputFolderFailure(folder, failure.message());
  return std::nullopt;
}

int CheckDictionary(const std::string& dictionaryFile, const LineList& dictionary,
                    const std::string& fileBytes, const CodePage& codePage) {
  bool clean = false;
  WriteStandardOutput(
      DictionaryCheckReport(dictionaryFile, dictionary, fileBytes, codePage, clean));
  return clean ? kExitSuccess : kExitFailure;
}

void Report(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << "\n" << std::flush;
}

}  // namespace

int RunCli(const CliOptions& options, std::ostream& err) {
  const std::string dictionaryFile = options.dictionary.value_or(DefaultDictionaryFileName());
  if (const auto refusal = ResultOverReadFile(options, dictionaryFile)) {
    return ReportUsageError(err, *refusal);
  }
  std::unique_ptr<CodePage> codePage;
  LineList dictionary;
  std::string dictionaryBytes;  // for --check, which finds what reading leaves out
  try {
    codePage = ChosenCodePage(options);
  } catch (const std::exception& failure) {
    Report(err, "cannot use the code page: " + std::string(failure.what()));
    return kExitFailure;
  }
  try {
    LoadDictionary(dictionary, dictionaryFile);
    if (options.check) dictionaryBytes = ReadWholeFile(dictionaryFile);
  } catch (const std::exception& failure) {
    Report(err, DictionaryFailure(failure, dictionaryFile));
    return kExitFailure;
  }
  if (options.check) {
    try {
      return CheckDictionary(dictionaryFile, dictionary, dictionaryBytes, *codePage);
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, std::string(kStandardInputName), ""));
      return kExitFailure;
    }
  }
  if (options.outputDir) {
    if (const auto failure = CreateOutputFolder(*options.outputDir)) {
      Report(err, *failure);
      return kExitFailure;
    }
  }
  int status = kExitSuccess;
  for (const std::string& input : options.inputs) {
    const std::string output = OutputNameFor(options, input);
    try {
      Deliver(output, ConvertInput(input, dictionary, *codePage, options));
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, input, output));
      status = kExitFailure;
      if (!options.keepGoing) break;
    }
  }
  return status;
}

}  // namespace qem::cli

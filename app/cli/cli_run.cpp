#include "app/cli/cli_run.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/cli/cli_check.h"
#include "app/cli/cli_convert.h"
#include "app/cli/cli_output.h"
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

// The result pane's text for `input`. A conversion stopped at the capacity
// throws, and its partial result is dropped: half a file is no result.
std::string ConvertInput(const std::string& input, const LineList& dictionary,
                         const CodePage& codePage, unsigned jobs) {
  return ConvertSourceText(SourcePaneText(input, codePage), dictionary, codePage, jobs);
}

// The file a result for `input` is written to; empty for standard output.
std::string OutputFileFor(const CliOptions& options, const std::string& input) {
  if (options.outputFile) return *options.outputFile;
  if (options.outputDir) return OutputFileInFolder(*options.outputDir, input);
  return {};
}

// The command only reads the dictionary: a result must not replace it, under
// whatever name the command line reaches it.
std::optional<std::string> ResultReplacingDictionary(const CliOptions& options,
                                                     const std::string& dictionaryFile) {
  for (const std::string& input : options.inputs) {
    const std::string target = OutputFileFor(options, input);
    std::error_code unknown;
    if (!target.empty() && std::filesystem::equivalent(target, dictionaryFile, unknown)) {
      return target;
    }
  }
  return std::nullopt;
}

void Deliver(const CliOptions& options, const std::string& input, const std::string& result) {
  const std::string target = OutputFileFor(options, input);
  if (target.empty()) {
    WriteStandardOutput(result);
  } else {
    WriteWholeFile(target, result);
  }
}

}  // namespace

int RunCli(const CliOptions& options, std::ostream& err) {
  try {
    const std::string dictionaryFile = options.dictionary.value_or(DefaultDictionaryFileName());
    if (const auto target = ResultReplacingDictionary(options, dictionaryFile)) {
      return ReportUsageError(err, "the result " + *target + " would replace the dictionary");
    }
    const std::unique_ptr<CodePage> codePage = ChosenCodePage(options);
    LineList dictionary;
    LoadDictionary(dictionary, dictionaryFile);
    if (options.check) {
      bool clean = false;
      WriteStandardOutput(DictionaryCheckReport(dictionaryFile, dictionary, *codePage, clean));
      return clean ? kExitSuccess : kExitFailure;
    }
    for (const std::string& input : options.inputs) {
      Deliver(options, input, ConvertInput(input, dictionary, *codePage, options.jobs));
    }
  } catch (const std::bad_alloc&) {
    err << kProgramName << ": " << ErrorBoxText(kOutOfMemory) << "\n";
    return kExitFailure;
  } catch (const std::exception& failure) {
    err << kProgramName << ": " << ErrorBoxText(failure.what()) << "\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace qem::cli

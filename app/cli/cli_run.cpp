#include "app/cli/cli_run.h"

#include <exception>
#include <memory>
#include <string>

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
                         const CodePage& codePage) {
  const std::string source = SourcePaneText(input, codePage);
  std::string result;
  ConvertPaneText(source, dictionary, codePage, result, kMemoCapacity);
  return result;
}

void Deliver(const CliOptions& options, const std::string& input, const std::string& result) {
  if (options.outputFile) {
    WriteWholeFile(*options.outputFile, result);
  } else if (options.outputDir) {
    WriteWholeFile(OutputFileInFolder(*options.outputDir, input), result);
  } else {
    WriteStandardOutput(result);
  }
}

}  // namespace

int RunCli(const CliOptions& options, std::ostream& err) {
  try {
    const std::unique_ptr<CodePage> codePage = ChosenCodePage(options);
    LineList dictionary;
    LoadDictionary(dictionary, options.dictionary.value_or(DefaultDictionaryFileName()));
    for (const std::string& input : options.inputs) {
      Deliver(options, input, ConvertInput(input, dictionary, *codePage));
    }
  } catch (const std::exception& failure) {
    err << kProgramName << ": " << ErrorBoxText(failure.what()) << "\n";
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace qem::cli

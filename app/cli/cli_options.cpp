#include "app/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <set>
#include <stdexcept>

#include "app/cli/cli_output.h"
#include "platform/codepage.h"

namespace qem::cli {
namespace {

constexpr const char* kUsage =
    "Usage: qem2txt-cli [-d|--dictionary FILE] [-c|--codepage CP]"
    " [-o|--output FILE | --output-dir DIR] [-j N] [FILE ...]\n"
    "       qem2txt-cli --check [-d|--dictionary FILE] [-c|--codepage CP]\n";

// A usage error found after CLI11 has accepted the words.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

CLI::Validator KnownCodePage() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        try {
          MakeCodePage(name);
          return {};
        } catch (const std::exception&) {  // unknown, or not to be had here
          return "unknown code page: " + name;
        }
      },
      "");
}

bool ReadsStandardInput(const CliOptions& options) {
  for (const std::string& input : options.inputs) {
    if (input == kStandardInputName) return true;
  }
  return false;
}

// Two inputs with the same name in different folders would overwrite each
// other's result in the output folder.
void RequireDistinctOutputNames(const CliOptions& options) {
  std::set<std::string> seen;
  for (const std::string& input : options.inputs) {
    const std::string target = OutputFileInFolder(*options.outputDir, input);
    if (!seen.insert(target).second) {
      throw UsageError("two inputs would both be written to " + target);
    }
  }
}

void CheckCombinations(const CliOptions& options) {
  if (options.outputFile && options.inputs.size() > 1) {
    throw UsageError("--output takes a single input; use --output-dir for several");
  }
  if (options.outputDir) {
    if (ReadsStandardInput(options)) {
      throw UsageError("--output-dir cannot name a result for standard input");
    }
    RequireDistinctOutputNames(options);
  }
}

}  // namespace

int ReportUsageError(std::ostream& err, const std::string& what) {
  err << kProgramName << ": " << what << "\n"
      << kUsage << "Try '" << kProgramName << " --help' for more information.\n";
  return kExitUsage;
}

ParseResult ParseCliOptions(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err) {
  CliOptions options;
  CLI::App app{
      "Converts text in the QEM notation to plain text through a substitution "
      "dictionary, line by line.",
      std::string(kProgramName)};
  app.footer(
      "Results go to standard output unless -o or --output-dir is given; each converted line\n"
      "ends with CR LF. Exit status: 0 done, 1 a file could not be read, converted or written,\n"
      "2 a usage error.\n\n"
      "Example: qem2txt-cli -d examples/dic.txt --output-dir out notes/*.qem");
  app.set_version_flag("--version", std::string(kProgramName) + " " + QEM_VERSION);
  app.add_option("-d,--dictionary", options.dictionary,
                 "Dictionary file (default: dic.txt beside the program)")
      ->type_name("FILE");
  app.add_option(
         "-c,--codepage", options.codePage,
         "Code page of the text and the dictionary: 1252, cp1251, windows-1250, 932, shift_jis, "
         "utf-8, koi8-r, ... (default: from LC_ALL, LC_CTYPE or LANG)")
      ->type_name("CP")
      ->check(KnownCodePage());
  CLI::Option* output =
      app.add_option("-o,--output", options.outputFile, "Write the result to FILE")
          ->type_name("FILE");
  CLI::Option* outputDir =
      app.add_option("--output-dir", options.outputDir,
                     "Write each result to DIR, named after its input with the extension .txt")
          ->type_name("DIR");
  output->excludes(outputDir);
  app.add_option("-j,--jobs", options.jobs,
                 "Convert on N threads (default: one per core); the result is the same for any N")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  app.add_flag("--check", options.check,
               "Check the dictionary instead: lines that never convert anything, repeated lines, "
               "entries shadowed by an earlier one (exit 0: none found, 1: some)");
  app.add_option("FILE", options.inputs, "Input files; none or - reads standard input")
      ->type_name("");

  try {
    app.parse(argc, argv);
    if (options.check && (!options.inputs.empty() || options.outputFile || options.outputDir)) {
      throw UsageError("--check takes no input or output files");
    }
    if (options.inputs.empty()) options.inputs.emplace_back(kStandardInputName);
    CheckCombinations(options);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return {};
  } catch (const CLI::ParseError& error) {
    return {std::nullopt, ReportUsageError(err, error.what())};
  } catch (const UsageError& error) {
    return {std::nullopt, ReportUsageError(err, error.what())};
  }
  return {std::move(options), kExitSuccess};
}

}  // namespace qem::cli

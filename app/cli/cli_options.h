#pragma once
// The command line of qem2txt-cli, parsed into plain data. Parsing prints
// help, version and usage errors itself, so the caller only runs the result.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qem::cli {

inline constexpr std::string_view kProgramName = "qem2txt-cli";
// As an input: standard input; as --output: standard output.
inline constexpr std::string_view kStandardStreamName = "-";
inline constexpr std::string_view kStandardInputName = kStandardStreamName;

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file could not be read, converted or written
inline constexpr int kExitUsage = 2;    // the command line itself is wrong
// --check: the dictionary could not be read (1 means findings there).
inline constexpr int kExitCheckUnreadable = 2;

// What ends each converted line.
enum class LineBreak {
  CrLf,  // what the desktop program writes
  Lf,    // for Unix pipelines
};

inline constexpr unsigned kMostJobs = 1024;

struct CliOptions {
  std::optional<std::string> dictionary;  // unset: the user's dictionary; "-": standard input
  std::optional<std::string> codePage;    // unset: the user's code page
  std::optional<std::string> outputFile;  // only with a single input; "-": standard output
  std::optional<std::string> outputDir;   // DIR/<input name>.txt for each input
  std::vector<std::string> inputs;        // never empty: "-" stands for standard input
  unsigned jobs = 0;                      // converting threads; 0: one per core
  LineBreak lineBreak = LineBreak::CrLf;
  std::optional<bool> progress;      // the progress bar; unset: when standard error is a terminal
  bool keepGoing = false;            // convert the other inputs after one fails
  bool check = false;                // lint the dictionary instead of converting
  bool explain = false;              // trace the lines some entry changes instead of converting
  bool explainAll = false;           // --explain=all: every line
  bool stats = false;                // count each entry's replacements while converting
  bool json = false;                 // --explain and --stats as JSON
  std::optional<std::string> lines;  // --lines N[-M], checked when parsed
  std::optional<std::string> grep;   // --grep TEXT
};

struct ParseResult {
  std::optional<CliOptions> options;  // set when the command should run
  int exitCode = kExitSuccess;        // otherwise the status to exit with
};

enum class OptionId {
  Dictionary,
  CodePage,
  Output,
  OutputDir,
  KeepGoing,
  LineBreak,
  Jobs,
  Progress,
  NoProgress,
  Check,
  Explain,
  Lines,
  Grep,
  Stats,
  Json,
  ListCodePages,
  ListOptions,
  Help,
  Version,
};

// What completion offers for an option's value.
enum class ValueKind {
  None,      // a flag, it takes no value
  File,      // a file name
  Folder,    // a folder name
  CodePage,  // a name from --list-codepages
  Number,    // a number
  Word,      // one of OptionSpec::words
};

// One option of the command. The table of them is the one place an option
// is declared: the parser, --help and the shell completions (through
// --list-options) all read it.
struct OptionSpec {
  OptionId id;
  char shortName;             // '\0': none
  std::string_view longName;  // without the leading "--"
  std::string_view value;     // placeholder in --help ("FILE"); empty: a flag
  std::string_view needs;     // what the value is, for messages ("a file name")
  ValueKind kind;
  std::string_view words;  // ValueKind::Word: the values, separated by spaces
  std::string_view help;   // its --help text; lines after the first begin with '\n'
};

// Every option, in the order --help shows them.
std::span<const OptionSpec> CliOptionTable();

// Parses argv. --help and --version go to `out` (exit 0); a usage error goes
// to `err` with a short usage (exit 2).
ParseResult ParseCliOptions(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err);

// Prints `what` and the short usage to `err`; returns the usage status (2).
int ReportUsageError(std::ostream& err, const std::string& what);

}  // namespace qem::cli

#pragma once
// The command line of qem2txt-cli, parsed into plain data. Parsing prints
// help, version and usage errors itself, so the caller only runs the result.

#include <optional>
#include <ostream>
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

// What ends each converted line.
enum class LineBreak {
  CrLf,  // what the desktop program writes
  Lf,    // for Unix pipelines
};

inline constexpr unsigned kMostJobs = 1024;

struct CliOptions {
  std::optional<std::string> dictionary;  // unset: "dic.txt" beside the program
  std::optional<std::string> codePage;    // unset: the user's code page
  std::optional<std::string> outputFile;  // only with a single input; "-": standard output
  std::optional<std::string> outputDir;   // DIR/<input name>.txt for each input
  std::vector<std::string> inputs;        // never empty: "-" stands for standard input
  unsigned jobs = 0;                      // converting threads; 0: one per core
  LineBreak lineBreak = LineBreak::CrLf;
  std::optional<bool> progress;  // the progress bar; unset: when standard error is a terminal
  bool keepGoing = false;        // convert the other inputs after one fails
  bool check = false;            // lint the dictionary instead of converting
};

struct ParseResult {
  std::optional<CliOptions> options;  // set when the command should run
  int exitCode = kExitSuccess;        // otherwise the status to exit with
};

// Parses argv. --help and --version go to `out` (exit 0); a usage error goes
// to `err` with a short usage (exit 2).
ParseResult ParseCliOptions(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err);

// Prints `what` and the short usage to `err`; returns the usage status (2).
int ReportUsageError(std::ostream& err, const std::string& what);

}  // namespace qem::cli

/*
 * Turns argv into CliOptions in two passes: the words are read one by one against a table of
 * options, then the combinations are checked once the whole line is known. Problems, --help and
 * --version all leave the parser as exceptions, which ParseCliOptions turns into printed text and
 * an exit status. Standard input is filled in as the default input only after the checks, because
 * they need to see whether an input was really typed.
 */
#include "app/cli/cli_options.h"

#include <charconv>
#include <exception>
#include <set>
#include <stdexcept>

#include "app/cli/cli_help.h"
#include "app/cli/cli_output.h"
#include "platform/codepage.h"

namespace qem::cli {
namespace {

// A usage error, in the words it is reported with.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
  Help,
  Version,
};

struct OptionSpec {
  OptionId id;
  char shortName;  // '\0': none
  std::string_view longName;
  // Also steers the parsing: a non-empty text makes the option take a value, attached to it or
  // from the next word.
  std::string_view needs;  // what its value is, for messages; empty: a flag
};

constexpr OptionSpec kOptions[] = {
    {OptionId::Dictionary, 'd', "dictionary", "a file name"},
    {OptionId::CodePage, 'c', "codepage", "a code page"},
    {OptionId::Output, 'o', "output", "a file name"},
    {OptionId::OutputDir, '\0', "output-dir", "a folder name"},
    {OptionId::KeepGoing, 'k', "keep-going", ""},
    {OptionId::LineBreak, '\0', "line-break", "crlf or lf"},
    {OptionId::Jobs, 'j', "jobs", "a number"},
    {OptionId::Progress, '\0', "progress", ""},
    {OptionId::NoProgress, '\0', "no-progress", ""},
    {OptionId::Check, '\0', "check", ""},
    {OptionId::Help, 'h', "help", ""},
    {OptionId::Version, '\0', "version", ""},
};

// Thrown to leave the parsing at once. Words after --help are not looked at, so "--help --bogus"
// prints the help, while "--bogus --help" is a usage error because the unknown option comes first.
struct HelpAsked {};
struct VersionAsked {};

// The result points into the constant table, so it stays valid for the whole run.
const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.longName == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* FindShort(char name) {
  for (const OptionSpec& spec : kOptions) {
    // Options without a short name hold '\0' here. A character taken from an argv word is never
    // '\0', so they cannot match by accident.
    if (spec.shortName == name) return &spec;
  }
  return nullptr;
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// Sets an option that may be given once. `spelling` is the option as typed.
void SetOnce(std::optional<std::string>& field, const std::string& spelling, std::string_view value,
             std::string_view what) {
  // The optional doubles as the "already given" mark, which is why a second use fails even with
  // the same value.
  if (field) throw UsageError("option " + spelling + " given more than once");
  if (value.empty())
    throw UsageError("option " + spelling + " needs " + std::string(what) + ", not an empty word");
  field = std::string(value);
}

unsigned ParseJobs(const std::string& spelling, std::string_view value) {
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  // All of the value must be digits: from_chars stops at the first other character, so "4x" leaves
  // `end` short, and "-1", "+4" and an empty value fail outright. A number too large for unsigned
  // is reported through `error`. Zero is refused, so the default of 0, one thread per core, comes
  // only from leaving the option out.
  if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > kMostJobs) {
    throw UsageError("option " + spelling + " takes a number from 1 to " +
                     std::to_string(kMostJobs) + ", not " + Quoted(value));
  }
  return jobs;
}

LineBreak ParseLineBreak(const std::string& spelling, std::string_view value) {
  if (value == "crlf") return LineBreak::CrLf;
  if (value == "lf") return LineBreak::Lf;
  throw UsageError("option " + spelling + " takes crlf or lf, not " + Quoted(value));
}

void RequireKnownCodePage(std::string_view name) {
  try {
    // Made only to see whether it can be; the result is dropped. A wrong name thus ends as a usage
    // error during parsing rather than as a later failure.
    MakeCodePage(name);
  } catch (const std::exception&) {  // unknown, or not to be had here
    throw UsageError("unknown code page " + Quoted(name));
  }
}

void Apply(const OptionSpec& spec, const std::string& spelling, std::string_view value,
           CliOptions& options) {
  // Options stored through SetOnce are refused when repeated. For the others a repeat is harmless
  // or the last one counts: "-j2 -j8" gives 8 jobs.
  switch (spec.id) {
    case OptionId::Dictionary:
      return SetOnce(options.dictionary, spelling, value, spec.needs);
    case OptionId::CodePage:
      SetOnce(options.codePage, spelling, value, spec.needs);
      return RequireKnownCodePage(value);
    case OptionId::Output:
      return SetOnce(options.outputFile, spelling, value, spec.needs);
    case OptionId::OutputDir:
      return SetOnce(options.outputDir, spelling, value, spec.needs);
    case OptionId::KeepGoing:
      options.keepGoing = true;
      return;
    case OptionId::LineBreak:
      options.lineBreak = ParseLineBreak(spelling, value);
      return;
    case OptionId::Jobs:
      options.jobs = ParseJobs(spelling, value);
      return;
    case OptionId::Progress:
    case OptionId::NoProgress:
      options.progress = spec.id == OptionId::Progress;  // the last one counts
      return;
    case OptionId::Check:
      options.check = true;
      return;
    case OptionId::Help:
      throw HelpAsked{};
    case OptionId::Version:
      throw VersionAsked{};
  }
}

// "--name", "--name=value" or "--name value".
int ParseLongOption(int at, int argc, const char* const* argv, CliOptions& options) {
  const std::string_view word = argv[at];
  const std::size_t equals = word.find('=');
  // Without "=" `equals` is npos and substr takes the whole word. "--jobs=4" splits into the
  // spelling "--jobs" and the value "4"; the two dashes are cut off for the lookup but kept for
  // messages.
  const std::string spelling(word.substr(0, equals));
  const OptionSpec* spec = FindLong(std::string_view(spelling).substr(2));
  if (spec == nullptr) throw UsageError("unknown option " + spelling);
  if (spec->needs.empty()) {
    if (equals != std::string_view::npos) {
      throw UsageError("option " + spelling + " takes no value");
    }
    Apply(*spec, spelling, {}, options);
    return at + 1;
  }
  // "--output=" passes an empty value on instead of taking the next word, and SetOnce then refuses
  // it.
  if (equals != std::string_view::npos) {
    Apply(*spec, spelling, word.substr(equals + 1), options);
    return at + 1;
  }
  if (at + 1 >= argc) throw UsageError("option " + spelling + " needs " + std::string(spec->needs));
  // The next word is the value whatever it looks like, so "--output -" means standard output and a
  // value may begin with a dash.
  Apply(*spec, spelling, argv[at + 1], options);
  // Both words are used up; the return value is the index of the next word to read.
  return at + 2;
}

// "-k", "-kj4", "-j4", "-j 4".
int ParseShortOptions(int at, int argc, const char* const* argv, CliOptions& options) {
  const std::string_view word = argv[at];
  // Flags can be chained, and the first option with a value takes the rest of the word. In "-kj4",
  // k is applied at i = 1, then j at i = 2 takes "4". In "-j4k" the value is "4k", which ParseJobs
  // refuses.
  for (std::size_t i = 1; i < word.size(); ++i) {
    const std::string spelling = std::string("-") + word[i];
    const OptionSpec* spec = FindShort(word[i]);
    if (spec == nullptr) throw UsageError("unknown option " + spelling);
    if (spec->needs.empty()) {
      Apply(*spec, spelling, {}, options);
      continue;
    }
    if (i + 1 < word.size()) {
      Apply(*spec, spelling, word.substr(i + 1), options);
      return at + 1;
    }
    if (at + 1 >= argc) {
      throw UsageError("option " + spelling + " needs " + std::string(spec->needs));
    }
    Apply(*spec, spelling, argv[at + 1], options);
    return at + 2;
  }
  return at + 1;
}

void ParseWords(int argc, const char* const* argv, CliOptions& options) {
  bool optionsEnded = false;
  for (int at = 1; at < argc;) {
    const std::string_view word = argv[at];
    // A lone "-" is shorter than two characters and so counts as an input, standard input. After
    // "--" every word is an input, even "-k".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      // Reached for an empty word in any place where no option takes it as its value.
      if (word.empty()) throw UsageError("an input file name is empty");
      options.inputs.emplace_back(word);
      ++at;
    } else if (word == "--") {
      optionsEnded = true;
      ++at;
    } else if (word[1] == '-') {
      at = ParseLongOption(at, argc, argv, options);
    } else {
      at = ParseShortOptions(at, argc, argv, options);
    }
  }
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
    // insert reports false when the name is already there: with the folder "out", "a/s.qem" and
    // "b/s.txt" both give "out/s.txt".
    if (!seen.insert(target).second) {
      throw UsageError("two inputs would both be written to " + target);
    }
  }
}

void CheckCombinations(const CliOptions& options) {
  // Runs before the default input is added, so a non-empty list means that inputs were typed.
  if (options.check && (!options.inputs.empty() || options.outputFile || options.outputDir)) {
    throw UsageError("--check takes no input or output files");
  }
  if (options.outputFile && options.outputDir) {
    throw UsageError("--output and --output-dir exclude each other");
  }
  if (options.outputFile && options.inputs.size() > 1) {
    throw UsageError("--output takes a single input; use --output-dir for several");
  }
  if (options.outputDir) {
    // No inputs also means standard input, which has no file name to derive a result name from.
    if (options.inputs.empty() || ReadsStandardInput(options)) {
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
  try {
    ParseWords(argc, argv, options);
    CheckCombinations(options);
  } catch (const HelpAsked&) {
    out << kHelp;
    // No options and the default status 0: the caller has nothing to run and exits with success.
    return {};
  } catch (const VersionAsked&) {
    out << kProgramName << " " << QEM_VERSION << "\n";
    return {};
  } catch (const UsageError& error) {
    return {std::nullopt, ReportUsageError(err, error.what())};
  }
  // With --check the list stays empty, as no text is converted.
  if (options.inputs.empty() && !options.check) options.inputs.emplace_back(kStandardInputName);
  return {std::move(options), kExitSuccess};
}

}  // namespace qem::cli

/*
 * Turns the command line into a CliOptions, or into an exit status when there is nothing to
 * convert. ParseWords goes through the words once, finds each option's row in kOptions and has
 * Apply store its value; CheckCombinations then looks at the options as a whole, since they may
 * come in any order. Helpers leave by throwing: a UsageError carries the message, a Listing the
 * text to print, and ParseCliOptions catches both. The same table feeds --help and the shell
 * completion list, so the three agree on names and values.
 */
#include "app/cli/cli_options.h"

#include <charconv>
#include <exception>
#include <set>
#include <stdexcept>

#include "app/cli/cli_explain.h"
#include "app/cli/cli_help.h"
#include "app/cli/cli_output.h"
#include "platform/codepage.h"
#include "platform/codepage_names.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// A usage error, in the words it is reported with.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Columns: id, short name ('\0' for none), long name, the value's name in the help, what a missing
// value is called in errors, its kind, its fixed words, and the help text. An empty value name
// makes the option a flag to the parser, so a new option that takes a value must fill that column.
// The rows' order is the order in --help and --list-options.
constexpr OptionSpec kOptions[] = {
    {OptionId::Dictionary, 'd', "dictionary", "FILE", "a file name", ValueKind::File, "",
     "the dictionary, only read, never written; - reads it\n"
     "from standard input (default: the desktop program's,\n"
     "see below)"},
    {OptionId::CodePage, 'c', "codepage", "CP", "a code page", ValueKind::CodePage, "",
     "code page of the text and the dictionary: 1252, cp1251,\n"
     "windows-1250, 932, shift_jis, utf-8, koi8-r, ...\n"
     "(all: --list-codepages; default: from LC_ALL,\n"
     "LC_CTYPE or LANG)"},
    {OptionId::Output, 'o', "output", "FILE", "a file name", ValueKind::File, "",
     "write the result to FILE (a single input); - is\n"
     "standard output, /dev/stdout, /dev/stderr and\n"
     "/dev/fd/N write to that open descriptor"},
    {OptionId::OutputDir, '\0', "output-dir", "DIR", "a folder name", ValueKind::Folder, "",
     "write each result to DIR, named after its input with\n"
     "the extension .txt; DIR is created when missing,\n"
     "with its missing parents (as mkdir -p)"},
    {OptionId::KeepGoing, 'k', "keep-going", "", "", ValueKind::None, "",
     "after an input fails, convert the others, then exit 1\n"
     "(default: stop at the first failure)"},
    {OptionId::LineBreak, '\0', "line-break", "WORD", "crlf or lf", ValueKind::Word, "crlf lf",
     "end each converted line with crlf (CR LF, the default,\n"
     "as the desktop program writes) or lf (LF)"},
    {OptionId::Jobs, 'j', "jobs", "N", "a number", ValueKind::Number, "",
     "convert on N threads, 1 to 1024 (default: one per core);\n"
     "the result is the same for any N"},
    {OptionId::Progress, '\0', "progress", "", "", ValueKind::None, "",
     "show a progress bar of the whole run on standard error\n"
     "once it takes more than a second (default: only when\n"
     "standard error is a terminal)"},
    {OptionId::NoProgress, '\0', "no-progress", "", "", ValueKind::None, "",
     "never show the progress bar"},
    {OptionId::Check, '\0', "check", "", "", ValueKind::None, "",
     "check the dictionary instead of converting: lines that\n"
     "never convert anything, repeated lines, entries shadowed\n"
     "by an earlier one, stray spaces, byte order marks, NUL\n"
     "bytes, live lines that look like comments (exit 0: none\n"
     "found, 1: some, 2: the dictionary cannot be read)"},
    {OptionId::Explain, '\0', "explain", "", "", ValueKind::None, "",
     "instead of converting, show for each line that some\n"
     "entry changes the entries that changed it, in dictionary\n"
     "order: its line in the dictionary, the entry as written,\n"
     "its replacements and the line after it; --explain=all\n"
     "also shows the lines no entry changes"},
    {OptionId::Lines, '\0', "lines", "N[-M]", "N or N-M", ValueKind::Word, "",
     "--explain only lines N to M (or line N) of each input"},
    {OptionId::Grep, '\0', "grep", "TEXT", "a text", ValueKind::Word, "",
     "--explain only lines that hold TEXT, found as keys are:\n"
     "without regard to case by the code page's rules"},
    {OptionId::Stats, '\0', "stats", "", "", ValueKind::None, "",
     "convert, then show each entry's replacements and the\n"
     "lines it changed over all inputs, in dictionary order,\n"
     "and the entries that never fired; the result is written\n"
     "only with -o or --output-dir"},
    {OptionId::Json, '\0', "json", "", "", ValueKind::None, "",
     "--explain and --stats as JSON (UTF-8; see below)"},
    {OptionId::ListCodePages, '\0', "list-codepages", "", "", ValueKind::None, "",
     "list the code pages -c takes, each with its names,\n"
     "and exit"},
    {OptionId::ListOptions, '\0', "list-options", "", "", ValueKind::None, "",
     "list the options for shell completion and exit: short\n"
     "and long name and what the value is, between tabs"},
    {OptionId::Help, 'h', "help", "", "", ValueKind::None, "", "show this help and exit"},
    {OptionId::Version, '\0', "version", "", "", ValueKind::None, "", "show the version and exit"},
};

// What --help, --version and the lists print instead of converting.
struct Listing {
  // Thrown by Apply as soon as such an option is met, so words after it are not looked at and
  // combinations not checked: "--help --nonsense" prints the help, while "--nonsense --help" is a
  // usage error.
  OptionId id;
};

// Matches whole names only, so "--out" does not stand for --output; nullptr when no row has the
// name.
const OptionSpec* FindLong(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.longName == name) return &spec;
  }
  return nullptr;
}

// Rows without a short name hold '\0' and cannot match by accident: `name` comes from a C string,
// which ends at its first NUL.
const OptionSpec* FindShort(char name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.shortName == name) return &spec;
  }
  return nullptr;
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// Sets a value option; given again, the last value counts, as with every
// option, so that an alias may carry a default the user's own option
// overrides. `spelling` is the option as typed.
void SetValue(std::optional<std::string>& field, const std::string& spelling,
              std::string_view value, std::string_view what) {
  // Reached by "--output=" as well as by an empty word after -o, as a script with an unset
  // variable may give.
  if (value.empty())
    throw UsageError("option " + spelling + " needs " + std::string(what) + ", not an empty word");
  field = std::string(value);
}

unsigned ParseJobs(const std::string& spelling, std::string_view value) {
  unsigned jobs = 0;
  // from_chars takes no leading space or plus sign, and no minus for an unsigned type. The check
  // of `end` refuses "4x", which would otherwise count as 4, and a number too large for unsigned
  // comes back as an error.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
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

// Makes the code page only to see whether that works and drops it again, so a bad name is a usage
// error before any file is touched. Each -c is checked when it is met, so an unknown name is
// refused even if a later -c overrides it.
void RequireKnownCodePage(std::string_view name) {
  try {
    MakeCodePage(name);
  } catch (const std::exception&) {  // unknown, or not to be had here
    throw UsageError("unknown code page " + Quoted(name));
  }
}

// Stores one option, already matched to its row; `value` is empty for a flag. Checks that need
// this option alone are made here, those that depend on others wait for CheckCombinations.
void Apply(const OptionSpec& spec, const std::string& spelling, std::string_view value,
           CliOptions& options) {
  switch (spec.id) {
    case OptionId::Dictionary:
      return SetValue(options.dictionary, spelling, value, spec.needs);
    case OptionId::CodePage:
      // The empty word is refused first, with the message that a code page is needed, rather than
      // as an unknown code page with no name.
      SetValue(options.codePage, spelling, value, spec.needs);
      return RequireKnownCodePage(value);
    case OptionId::Output:
      return SetValue(options.outputFile, spelling, value, spec.needs);
    case OptionId::OutputDir:
      return SetValue(options.outputDir, spelling, value, spec.needs);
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
    case OptionId::Explain:
      options.explain = true;
      // Assigned both ways, so the last one counts here too: a plain --explain after --explain=all
      // goes back to the changed lines only.
      options.explainAll = value == "all";
      return;
    case OptionId::Stats:
      options.stats = true;
      return;
    case OptionId::Json:
      options.json = true;
      return;
    case OptionId::Lines:
      // The range is parsed only to check it; the option keeps the text as typed.
      if (!ParseLineRange(value)) {
        throw UsageError("option " + spelling + " takes N or N-M, line numbers from 1, not " +
                         Quoted(value));
      }
      options.lines = std::string(value);
      return;
    case OptionId::Grep:
      if (value.empty())
        throw UsageError("option " + spelling + " needs a text, not an empty word");
      options.grep = std::string(value);
      return;
    case OptionId::ListCodePages:
    case OptionId::ListOptions:
    case OptionId::Help:
    case OptionId::Version:
      throw Listing{spec.id};
  }
}

// "--name", "--name=value" or "--name value".
int ParseLongOption(int at, int argc, const char* const* argv, CliOptions& options) {
  // The word starts with "--" and is longer than that, which ParseWords has made sure of, so the
  // substr(2) below is in range. Returns the index of the next word to parse, one or two further
  // on.
  const std::string_view word = argv[at];
  // Only the first equals sign splits the word: "--grep=a=b" looks for "a=b". Without one, find
  // gives npos and the spelling is the whole word.
  const std::size_t equals = word.find('=');
  const std::string spelling(word.substr(0, equals));
  const OptionSpec* spec = FindLong(std::string_view(spelling).substr(2));
  if (spec == nullptr) throw UsageError("unknown option " + spelling);
  // Its row has no value name, so "--explain notes.qem" leaves the next word as an input; a value
  // can only come after the equals sign.
  if (spec->id == OptionId::Explain && equals != std::string_view::npos) {
    // The one flag with a value: --explain=all.
    if (word.substr(equals + 1) != "all") {
      throw UsageError("option " + spelling + " takes =all or nothing, not " +
                       Quoted(word.substr(equals + 1)));
    }
    Apply(*spec, spelling, "all", options);
    return at + 1;
  }
  if (spec->value.empty()) {
    if (equals != std::string_view::npos) {
      throw UsageError("option " + spelling + " takes no value");
    }
    Apply(*spec, spelling, {}, options);
    return at + 1;
  }
  // An empty value after the sign is passed on as it is, and Apply's check for that option refuses
  // it.
  if (equals != std::string_view::npos) {
    Apply(*spec, spelling, word.substr(equals + 1), options);
    return at + 1;
  }
  // The next word is taken whatever it looks like, so "--grep --x" searches for "--x" and
  // "--output -" names standard output.
  if (at + 1 >= argc) throw UsageError("option " + spelling + " needs " + std::string(spec->needs));
  Apply(*spec, spelling, argv[at + 1], options);
  return at + 2;
}

// "-k", "-kj4", "-j4", "-j 4".
int ParseShortOptions(int at, int argc, const char* const* argv, CliOptions& options) {
  const std::string_view word = argv[at];
  // Flags may share a word until an option takes a value, which gets the rest of the word or else
  // the next word. "-kj4" sets k at i = 1, then j at i = 2 with "4" and moves on by one word; "-j
  // 4" finds nothing after j and moves on by two. No equals sign is split off here: "-j=4" hands
  // "=4" to ParseJobs, which refuses it.
  for (std::size_t i = 1; i < word.size(); ++i) {
    const std::string spelling = std::string("-") + word[i];
    const OptionSpec* spec = FindShort(word[i]);
    if (spec == nullptr) throw UsageError("unknown option " + spelling);
    if (spec->value.empty()) {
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

// Inputs and options may be mixed, and the inputs keep their order. Starts at 1, as argv[0] is the
// program.
void ParseWords(int argc, const char* const* argv, CliOptions& options) {
  bool optionsEnded = false;
  for (int at = 1; at < argc;) {
    const std::string_view word = argv[at];
    // A lone "-" is shorter than 2 and so an input, the name for standard input. After "--" every
    // word is one, which allows file names that begin with a dash.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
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

// Sees only a "-" that was typed. An empty list means standard input too, but that name is added
// after the checks, so callers test for the empty list themselves.
bool ReadsStandardInput(const CliOptions& options) {
  for (const std::string& input : options.inputs) {
    if (input == kStandardInputName) return true;
  }
  return false;
}

// Two inputs with the same name in different folders would overwrite each
// other's result in the output folder.
void RequireDistinctOutputNames(const CliOptions& options) {
  // Compares the target names as strings and stops at the first repeat; the same input given twice
  // is refused as well. Needs outputDir to be set.
  std::set<std::string> seen;
  for (const std::string& input : options.inputs) {
    const std::string target = OutputFileInFolder(*options.outputDir, input);
    if (!seen.insert(target).second) {
      throw UsageError("two inputs would both be written to " + target);
    }
  }
}

void CheckReportCombinations(const CliOptions& options) {
  if (options.explain && options.stats)
    throw UsageError("--explain and --stats exclude each other");
  // At most one of the two is set after the check above, so the message names the right one.
  if ((options.explain || options.stats) && options.check) {
    throw UsageError(std::string(options.explain ? "--explain" : "--stats") +
                     " and --check exclude each other");
  }
  if (options.explain && (options.outputFile || options.outputDir)) {
    throw UsageError(
        "--explain writes its trace to standard output; it takes no --output or "
        "--output-dir");
  }
  // An optional without a value equals no string, so --stats without -o passes.
  if (options.stats && options.outputFile == kStandardStreamName) {
    throw UsageError("--stats writes its table to standard output; the result cannot go there too");
  }
  if ((options.lines || options.grep) && !options.explain) {
    throw UsageError("--lines and --grep choose the lines for --explain");
  }
  if (options.json && !options.explain && !options.stats) {
    throw UsageError("--json is for --explain and --stats");
  }
}

// Runs once all words are parsed. The first rule broken is the one reported.
void CheckCombinations(const CliOptions& options) {
  CheckReportCombinations(options);
  // Standard input can be read only once. It is the text's source when "-" is among the inputs or
  // when there are none, except with --check, which reads no text; so "--check -d -" is allowed.
  if (options.dictionary == kStandardStreamName &&
      (ReadsStandardInput(options) || (options.inputs.empty() && !options.check))) {
    throw UsageError(
        "-d - reads the dictionary from standard input, so the text cannot come "
        "from there too");
  }
  if (options.check && (!options.inputs.empty() || options.outputFile || options.outputDir)) {
    throw UsageError("--check takes no input or output files");
  }
  if (options.outputFile && options.outputDir) {
    throw UsageError("--output and --output-dir exclude each other");
  }
  // No input at all is fine here: the result of standard input goes to the file.
  if (options.outputFile && options.inputs.size() > 1) {
    throw UsageError("--output takes a single input; use --output-dir for several");
  }
  if (options.outputDir) {
    // Result names are made from input names, and standard input has none. This also comes before
    // the comparison of names, which therefore sees only named files.
    if (options.inputs.empty() || ReadsStandardInput(options)) {
      throw UsageError("--output-dir cannot name a result for standard input");
    }
    RequireDistinctOutputNames(options);
  }
}

// These words are part of the format the completions read, so a change here has to be made there
// as well.
std::string_view KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::None:
      return "";
    case ValueKind::File:
      return "file";
    case ValueKind::Folder:
      return "folder";
    case ValueKind::CodePage:
      return "codepage";
    case ValueKind::Number:
      return "number";
    case ValueKind::Word:
      return "word";
  }
  return "";
}

// "-d<TAB>--dictionary<TAB>file", "<TAB>--line-break<TAB>word crlf lf",
// "-k<TAB>--keep-going<TAB>": what the completions read.
std::string OptionList() {
  std::string list;
  for (const OptionSpec& spec : kOptions) {
    // Without a short name the line starts with the tab, so the fields keep their places.
    if (spec.shortName != '\0') list += std::string("-") + spec.shortName;
    list += "\t--" + std::string(spec.longName) + "\t" + std::string(KindName(spec.kind));
    if (!spec.words.empty()) list += " " + std::string(spec.words);
    list += "\n";
  }
  return list;
}

// One line per code page: its number, then its names, with single spaces between.
std::string CodePageList() {
  std::string list;
  for (const CodePageNames& page : SupportedCodePageNames()) {
    list += std::to_string(page.number);
    for (const std::string& name : page.names) list += " " + name;
    list += "\n";
  }
  return list;
}

// Prints what was asked; an output that cannot be written is a failure,
// said on `err`, or a script would take a cut list for the whole.
int PrintListing(OptionId id, std::ostream& out, std::ostream& err) {
  switch (id) {
    case OptionId::Help:
      out << HelpText();
      break;
    case OptionId::Version:
      out << kProgramName << " " << QEM_VERSION << "\n";
      break;
    case OptionId::ListCodePages:
      out << CodePageList();
      break;
    // Stands for ListOptions, the only other id that Apply throws.
    default:
      out << OptionList();
      break;
  }
  // A full disk or closed pipe may show only when the buffered text is really written, so the
  // stream is tested after the flush.
  out.flush();
  if (out) return kExitSuccess;
  // Fetched before anything goes to `err`, as that write could replace the system's last error.
  const std::string reason = SystemReason();
  err << kProgramName << ": cannot write standard output" << (reason.empty() ? "" : ": ") << reason
      << "\n";
  return kExitFailure;
}

}  // namespace

// Returns the exit status, so that a caller can report and leave in one expression.
int ReportUsageError(std::ostream& err, const std::string& what) {
  err << kProgramName << ": " << what << "\n"
      << kUsage << "Try '" << kProgramName << " --help' for more information.\n";
  return kExitUsage;
}

// The result holds either options with the success status, or no options and the status to exit
// with; after a listing that status may be success too, so callers must look at the options, not
// the status, to know whether to go on. Exceptions other than the two caught here pass through to
// the caller.
ParseResult ParseCliOptions(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err) {
  CliOptions options;
  try {
    ParseWords(argc, argv, options);
    CheckCombinations(options);
  } catch (const Listing& listing) {
    return {std::nullopt, PrintListing(listing.id, out, err)};
  } catch (const UsageError& error) {
    return {std::nullopt, ReportUsageError(err, error.what())};
  }
  // Done after the checks, which tell a typed "-" from an empty list. With --check the list stays
  // empty.
  if (options.inputs.empty() && !options.check) options.inputs.emplace_back(kStandardInputName);
  return {std::move(options), kExitSuccess};
}

// A view of the static table, valid as long as the program runs.
std::span<const OptionSpec> CliOptionTable() { return kOptions; }

}  // namespace qem::cli

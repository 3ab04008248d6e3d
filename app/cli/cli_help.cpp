/*
 * Puts together the text of --help: a fixed synopsis, an introduction, one entry for each row of
 * the option table, and a closing part. HelpText takes the rows from CliOptionTable and has
 * OptionHelp lay out each of them, so an option with a row there shows up in the help without a
 * change here.
 */
#include "app/cli/cli_help.h"

#include "app/cli/cli_options.h"

namespace qem::cli {
namespace {

// The options' descriptions start in this column.
constexpr std::size_t kHelpColumn = 25;

constexpr std::string_view kIntroduction =
    "Converts text in the QEM notation to plain text through a substitution\n"
    "dictionary, line by line, as the desktop program's Load and Save do.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n";

constexpr std::string_view kClosing =
    "\n"
    "Results go to standard output unless -o or --output-dir is given. A file is\n"
    "replaced only by a complete result and keeps its owner, mode and links; a\n"
    "result never replaces the dictionary or an input.\n"
    "\n"
    "--explain and --stats print in the text's code page; with --json, --explain\n"
    "prints one JSON object per line and --stats one for the whole run, in UTF-8,\n"
    "the text decoded by the code page. A byte that is no character there is\n"
    "shown as U+FFFD, and the field NAME then has a field NAME_bytes beside it\n"
    "with all of its bytes in hexadecimal.\n"
    "\n"
    "Without -d the dictionary is the desktop program's: dic.txt beside the\n"
    "programs when they run from a folder of their own, else (installed) the\n"
    "user's $XDG_CONFIG_HOME/qem2txt/dic.txt (default ~/.config/qem2txt/dic.txt;\n"
    "%APPDATA%\\qem2txt\\dic.txt on Windows).\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, converted or written,\n"
    "2 a usage error.\n"
    "\n"
    "Examples: qem2txt-cli -d examples/dic.txt --output-dir out notes/*.qem\n"
    "          qem2txt-cli -d examples/dic.txt --explain --grep ^fyi notes/a.qem\n";

// "  -d, --dictionary FILE  the dictionary ...", its further lines indented.
std::string OptionHelp(const OptionSpec& spec) {
  std::string line = "  ";
  line += spec.shortName != '\0' ? std::string("-") + spec.shortName + ", " : "    ";
  line += "--" + std::string(spec.longName);
  if (!spec.value.empty()) line += " " + std::string(spec.value);
  // The 2 keeps a gap between option and description. "  -d, --dictionary FILE" is 23 characters
  // long, so it just fits and gets 2 spaces; with one character more, the description would start
  // on the next line.
  line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                         : "\n" + std::string(kHelpColumn, ' ');
  // The table's help texts hold bare line breaks; the indentation is added here, so a changed
  // column needs no change in the table.
  for (const char c : spec.help) {
    line += c;
    if (c == '\n') line.append(kHelpColumn, ' ');
  }
  return line + "\n";
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern before, so this
// definition relies on the include of its own header.
const std::string_view kUsage =
    "Usage: qem2txt-cli [OPTION]... [FILE]...\n"
    "       qem2txt-cli --check [-d|--dictionary FILE] [-c|--codepage CP]\n"
    "       qem2txt-cli --explain[=all] [--lines N[-M]] [--grep TEXT] [--json] [FILE]...\n"
    "       qem2txt-cli --stats [--json] [-o FILE | --output-dir DIR] [FILE]...\n";

std::string HelpText() {
  std::string help(kUsage);
  help += kIntroduction;
  for (const OptionSpec& spec : CliOptionTable()) help += OptionHelp(spec);
  help += kClosing;
  return help;
}

}  // namespace qem::cli

/*
 * Holds the command's two fixed texts, a short usage and the full help, both built from one macro
 * so that the usage lines can't differ between them. Nothing is put together at run time: the
 * compiler joins the literals, and the views point at storage that lasts as long as the program.
 */
#include "app/cli/cli_help.h"

namespace qem::cli {

// A macro and not a constant, because only literals join with the literals next to them, as kHelp
// needs. It has no semicolon for the same reason, and nothing may follow a backslash on its line.
// The seven spaces put the second form under the first, past "Usage: ".
#define QEM_USAGE                              \
  "Usage: qem2txt-cli [OPTION]... [FILE]...\n" \
  "       qem2txt-cli --check [-d|--dictionary FILE] [-c|--codepage CP]\n"

// Ends with a line break already, so printing it needs none added.
const std::string_view kUsage = QEM_USAGE;

// Begins with exactly the text of kUsage, whose last line break puts "Converts text" on its own
// line. Joined literals get nothing between them, so each line carries its own \n; without it two
// lines would run together. The defaults told here repeat those of ConversionSettings and must
// change with them: jobs 0 takes one thread per core, and ProgressMode::Auto draws only on a
// terminal.
const std::string_view kHelp = QEM_USAGE
    "Converts text in the QEM notation to plain text through a substitution\n"
    "dictionary, line by line, as the desktop program's Load and Save do.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n"
    "  -d, --dictionary FILE  the dictionary (default: dic.txt beside the program);\n"
    "                         it is only read, never written\n"
    "  -c, --codepage CP      code page of the text and the dictionary: 1252, cp1251,\n"
    "                         windows-1250, 932, shift_jis, utf-8, koi8-r, ...\n"
    "                         (default: from LC_ALL, LC_CTYPE or LANG)\n"
    "  -o, --output FILE      write the result to FILE (a single input); - is\n"
    "                         standard output, /dev/stdout, /dev/stderr and\n"
    "                         /dev/fd/N write to that open descriptor\n"
    "      --output-dir DIR   write each result to DIR, named after its input with\n"
    "                         the extension .txt; DIR is created when missing,\n"
    "                         with its missing parents (as mkdir -p)\n"
    "  -k, --keep-going       after an input fails, convert the others, then exit 1\n"
    "                         (default: stop at the first failure)\n"
    "      --line-break WORD  end each converted line with crlf (CR LF, the default,\n"
    "                         as the desktop program writes) or lf (LF)\n"
    "  -j, --jobs N           convert on N threads, 1 to 1024 (default: one per core);\n"
    "                         the result is the same for any N\n"
    "      --progress         show a progress bar on standard error once the work\n"
    "                         takes more than a second (default: only when standard\n"
    "                         error is a terminal)\n"
    "      --no-progress      never show the progress bar\n"
    "      --check            check the dictionary instead of converting: lines that\n"
    "                         never convert anything, repeated lines, entries shadowed\n"
    "                         by an earlier one, stray spaces, byte order marks, NUL\n"
    "                         bytes, live lines that look like comments\n"
    "                         (exit 0: none found, 1: some)\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Results go to standard output unless -o or --output-dir is given. A file is\n"
    "replaced only by a complete result and keeps its owner, mode and links; a\n"
    "result never replaces the dictionary or an input.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read, converted or written,\n"
    "2 a usage error.\n"
    "\n"
    "Example: qem2txt-cli -d examples/dic.txt --output-dir out notes/*.qem\n";

#undef QEM_USAGE

}  // namespace qem::cli

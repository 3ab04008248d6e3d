// qem2txt-cli --stats: every entry's replacements and changed lines over all
// inputs, the same for every number of threads and run size as the trace of
// each line gives them, with the result written only where -o says.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "tests/cli/cli_test_support.h"
#include "tests/engine/random_cases.h"

namespace qem::testing {
namespace {

// Runs the command-line converter with --stats on small dictionaries and checks the table or JSON
// it prints, the exit status and the files it leaves. The first tests compare against counts
// worked out by hand. The last one generates random dictionaries and texts, adds up the steps
// TraceLine reports for each line, and expects TableCounts to read the same numbers back from the
// printed table.
TEST_F(CliTest, StatsListsTheEntriesThatFiredThenTheOthers) {
  // Entries are numbered by their line in the dictionary file: the note takes number 3, so ^old is
  // entry 4, yet the summary counts only 3 entries.
  const std::string dictionary =
      Write("dic.txt", "^fyi - for your ^info\r\n^info - information\r\n# note\r\n^old - x\r\n");
  // Entry 1 turns this line into "for your ^info ^INFO", so entry 2 replaces twice here and once
  // in b.qem: 3 replacements on 2 lines. The plain line counts only towards the 3 lines read.
  const std::string first = Write("a.qem", "^fyi ^INFO\r\nplain\r\n");
  const std::string second = Write("b.qem", "^info\r\n");
  const ProcessResult run = Cli({"-d", dictionary, "--stats", first, second});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "entry  replacements  lines  written\n"
            "    1             1      1  ^fyi - for your ^info\n"
            "    2             3      2  ^info - information\n"
            "\n"
            "never fired: 1 entry\n"
            "    4  ^old - x\n"
            "\n"
            "3 lines, 2 changed; 2 of 3 entries fired\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("a.txt")));

  // Only the first input is given, so entry 2 drops to 2 replacements on 1 line. Standard output
  // still holds nothing but the statistics, as the converted text goes to out.txt.
  const ProcessResult json = Cli({"-d", dictionary, "--stats", "--json", "-o", "out.txt", first});
  EXPECT_EQ(json.exitStatus, 0) << json.standardError;
  EXPECT_EQ(json.standardOutput,
            "{\"lines\":2,\"changed_lines\":1,\"entries\":[{\"entry\":1,\"written\":\"^fyi - for "
            "your ^info\",\"replacements\":1,\"lines\":1},{\"entry\":2,\"written\":\"^info - "
            "information\",\"replacements\":2,\"lines\":1}],\"never_fired\":[{\"entry\":4,"
            "\"written\":\"^old - x\"}]}\n");
  EXPECT_EQ(ReadBytes(PathOf("out.txt")), "for your information information\r\nplain\r\n");
}

TEST_F(CliTest, StatsWritesEachResultIntoTheOutputFolder) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // Two replacements here and one in b.qem make the single row's 3 on 2 lines, so the table sums
  // over the inputs although each has its own output file.
  const std::string first = Write("a.qem", "aa\n");
  const std::string second = Write("b.qem", "xa\n");
  const ProcessResult run =
      Cli({"-d", dictionary, "--stats", "--output-dir", "out", first, second}, {}, {"LC_ALL=C"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("    1             3      2  a - b\n"), std::string::npos)
      << run.standardOutput;
  EXPECT_EQ(ReadBytes(PathOf("out/a.txt")), "bb\r\n");
  EXPECT_EQ(ReadBytes(PathOf("out/b.txt")), "xb\r\n");
}

// Standard input, in the double-byte and the UTF-8 page: 82 81 (full-width
// a) holds the byte 81, which begins no character there and is no key's match.
TEST_F(CliTest, StatsCountStandardInputInEachKindOfCodePage) {
  struct Case {
    const char* codePage;
    std::string dictionary, text, row;
  };
  // In 932 the first line reads as 82 81, 41, 81 41. A plain byte search would also find 81 41 at
  // the second byte and count 2 for entry 1 instead of 1. In UTF-8 the capital D0 96 folds to the
  // key D0 B6, giving 2 on the first line and 1 on the second.
  const std::vector<Case> cases = {
      {"932", "\x81\x41 - T\r\n\x82\x81 - b\r\n", "\x82\x81\x41\x81\x41\n\x82\x81\n",
       "    1             1      1  \x81\x41 - T\n    2             2      2  \x82\x81 - b\n"},
      {"utf-8", "\xD0\xB6 - z\r\n", "\xD0\x96\xD0\xB6\n\xD0\xB6\n",
       "    1             3      2  \xD0\xB6 - z\n"},
  };
  for (const Case& c : cases) {
    const std::string dictionary = Write("dic.txt", c.dictionary);
    const ProcessResult run = Cli({"-c", c.codePage, "-d", dictionary, "--stats"}, c.text);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(run.standardOutput.starts_with("entry  replacements  lines  written\n" + c.row))
        << c.codePage << "\n"
        << run.standardOutput;
  }
}

// With -k the table counts every input that converted, and the status
// still says one failed.
TEST_F(CliTest, StatsAfterAFailedInputCountTheOthers) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  const std::string input = Write("in.qem", "aa\na\n");
  const ProcessResult run = Cli({"-d", dictionary, "--stats", "-k", "none.qem", input});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.standardError.starts_with("qem2txt-cli: cannot open input none.qem"))
      << run.standardError;
  EXPECT_NE(run.standardOutput.find("    1             3      2  a - b\n"), std::string::npos)
      << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("2 lines, 2 changed; 1 of 1 entries fired\n"),
            std::string::npos)
      << run.standardOutput;
}

// The table's counts, entry by entry: (replacements, lines).
std::map<std::size_t, std::pair<std::uint64_t, std::uint64_t>> TableCounts(
    const std::string& table) {
  std::map<std::size_t, std::pair<std::uint64_t, std::uint64_t>> counts;
  std::istringstream in(table);
  std::string row;
  std::getline(in, row);  // the heading
  // The blank line ends the rows of entries that fired, so those listed as never fired stay out of
  // the map.
  while (std::getline(in, row) && !row.empty()) {
    std::istringstream fields(row);
    std::size_t entry = 0;
    std::uint64_t replacements = 0, lines = 0;
    // Extraction stops after the three numbers, so whatever the written entry contains cannot
    // disturb the parse.
    fields >> entry >> replacements >> lines;
    counts[entry] = {replacements, lines};
  }
  return counts;
}

// Random texts and dictionaries in every kind of code page, cut into small
// runs converted on several threads: the counts are the trace's.
TEST_F(CliTest, StatsCountAsTheTraceOfEachLine) {
  for (const test::Alphabet& alphabet : test::Alphabets()) {
    const auto codePage = MakeCodePage(alphabet.codePage);
    for (unsigned seed = 1; seed <= 12; ++seed) {
      test::CaseMaker maker(alphabet, seed * 101u);
      LineList dictionary =
          seed % 3 == 0 ? maker.cascadeDictionary(maker.number(1, 30)) : maker.dictionary(20);
      // Written to the file, such an entry would split into several lines and shift the numbers of
      // those after it.
      std::erase_if(dictionary, [](const std::string& line) {
        return line.find_first_of("\r\n") != std::string::npos;  // a file holds none
      });
      std::string dictionaryBytes;
      for (const std::string& line : dictionary) dictionaryBytes += line + "\r\n";
      const std::string dictionaryFile = Write("dic.txt", dictionaryBytes);
      // The trace uses the dictionary as loaded back from the file, so its entry positions are
      // those of the file the command is given.
      LineList read;
      LoadDictionary(read, dictionaryFile);
      std::string text;
      for (int i = 0; i < 3000; ++i) text += maker.word(0, 12) + "\r\n";
      const std::string input = Write("in.qem", text);

      std::map<std::size_t, std::pair<std::uint64_t, std::uint64_t>> expected;
      const CompiledDictionary compiled(read, *codePage);
      const std::string paneText = NormalisePaneText(text, *codePage);
      for (const std::string_view line : PaneLines(paneText)) {
        // Steps count entries from 0 and the table from 1. A step for entry 0 with 2 replacements
        // adds 2 and one line to key 1, which relies on a line giving at most one step per entry.
        TraceLine(line, compiled, kMemoCapacity, [&](const TraceStep& step) {
          expected[step.entry + 1].first += step.replacements;
          ++expected[step.entry + 1].second;
        });
      }
      // LF breaks send double-byte runs line by line past the block converter.
      for (const auto& [jobs, lineBreak] :
           {std::pair{"1", "crlf"}, std::pair{"3", "crlf"}, std::pair{"2", "lf"}}) {
        // The 3000 line breaks alone make 6000 bytes, so runs of 2000 cut even the shortest text.
        // The expected counts are computed once and must hold for all three settings.
        const ProcessResult run = Cli({"-c", alphabet.codePage, "-j", jobs, "--line-break",
                                       lineBreak, "-d", dictionaryFile, "--stats", input},
                                      {}, {"LC_ALL=C", "QEM2TXT_TEST_RUN_BYTES=2000"});
        ASSERT_EQ(run.exitStatus, 0) << run.standardError;
        ASSERT_EQ(TableCounts(run.standardOutput), expected)
            << alphabet.codePage << " seed " << seed << " jobs " << jobs << " " << lineBreak << "\n"
            << run.standardOutput;
      }
    }
  }
}

}  // namespace
}  // namespace qem::testing

// qem2txt-cli --explain: each changed line with the entries that changed it,
// in dictionary order, their counts and the line after each; the lines it
// takes, its JSON, on files and standard input in each kind of code page.

#include <gtest/gtest.h>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

TEST_F(CliTest, ExplainShowsEachEntryThatChangedALine) {
  const std::string dictionary = Write(
      "dic.txt", "^fyi - for your ^info\r\n^info - information\r\n\r\n^x - \r\n^never - n\r\n");
  const std::string input = Write("in.qem", "^FYI, ^info\r\nplain\r\n^x^X^x\r\n");
  const ProcessResult run = Cli({"-d", dictionary, "--explain", input});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The entry column is padded to its longest text so that the counts line up. Entry 4 leaves an
  // empty line, so nothing follows the two spaces after 3x.
  EXPECT_EQ(run.standardOutput,
            input + ":1: ^FYI, ^info\n" +
                "  1  ^fyi - for your ^info  1x  for your ^info, ^info\n"
                "  2  ^info - information    2x  for your information, information\n"
                "\n" +
                input + ":3: ^x^X^x\n" +
                "  4  ^x -   3x  \n"
                "\n");
  EXPECT_EQ(run.standardError, "");

  const ProcessResult all = Cli({"-d", dictionary, "--explain=all", "--lines", "2-3", input});
  EXPECT_EQ(all.exitStatus, 0) << all.standardError;
  EXPECT_EQ(all.standardOutput, input + ":2: plain\n  (no entry changes this line)\n\n" + input +
                                    ":3: ^x^X^x\n  4  ^x -   3x  \n\n");
}

TEST_F(CliTest, ExplainReadsStandardInputAndSeveralFiles) {
  const std::string dictionary = Write("dic.txt", "ab - x\r\n");
  const std::string second = Write("b.qem", "no\nAB\n");
  const ProcessResult run = Cli({"-d", dictionary, "--explain", "-", second}, "zz\rab ab\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "(standard input):2: ab ab\n  1  ab - x  2x  x x\n\n" + second +
                                    ":2: AB\n  1  ab - x  1x  x\n\n");
}

// Read in pieces of a mebibyte: a CR LF cut by a piece stays one break.
TEST_F(CliTest, ExplainCountsLinesAsTheConversionAcrossItsReads) {
  const std::string dictionary = Write("dic.txt", "ab - x\r\n");
  std::string text = "\n";  // puts a CR on the last byte of the first mebibyte
  for (int i = 0; i < 600000; ++i) text += "ab\r\n";
  ASSERT_EQ(text[(std::size_t{1} << 20) - 1], '\r');
  const std::string input = Write("in.qem", text);
  const ProcessResult run = Cli({"-d", dictionary, "--explain", "--json", input});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::size_t lines = 0;
  for (const char c : run.standardOutput) lines += c == '\n' ? 1 : 0;
  // The JSON has one object per line, so counting LFs counts the lines shown. A CR LF taken as two
  // breaks would push the later numbers past 600001.
  EXPECT_EQ(lines, 600000u);
  EXPECT_NE(run.standardOutput.find("\"line\":600001,"), std::string::npos);
  EXPECT_EQ(run.standardOutput.find("\"line\":600002,"), std::string::npos);
}

struct Selection {
  const char* codePage;
  std::vector<std::string> options;
  std::string text;
  std::vector<int> lines;  // the lines shown
};

// --grep finds its text as the conversion finds a key: without regard to
// case by the code page, never from a trail byte.
TEST_F(CliTest, ExplainSelectsLinesByNumberAndByText) {
  // Every text line holds an a or A that the dictionary changes, so without a selection all would
  // be shown and a line left out is due to the options. A range may run past the end, and --grep
  // with --lines shows only lines that pass both.
  const std::vector<Selection> cases = {
      {"1252", {"--lines", "2"}, "a\na\na\n", {2}},
      {"1252", {"--lines", "2-3"}, "a\na\na\na\n", {2, 3}},
      {"1252", {"--lines", "3-9"}, "a\na\na\n", {3}},
      {"1252", {"--grep", "XY"}, "a xy\na\nA XY\n", {1, 3}},
      {"1252", {"--grep", "xy", "--lines", "2-3"}, "a xy\na\nA XY\n", {3}},
      {"1251", {"--grep", "\xE6"}, "a \xC6\na\na \xE6\n", {1, 3}},
      // 82 81 is one character: the 81 in it is no match for a grep of 81 41.
      {"932", {"--grep", "\x81\x41"}, "a\x82\x81\x41\na\x81\x41\n", {2}},
      {"utf-8", {"--grep", "\xD0\xB6"}, "a \xD0\x96\na\n", {1}},
  };
  for (const Selection& c : cases) {
    const std::string dictionary = Write("dic.txt", "a - b\r\n");
    std::vector<std::string> args = {"-c", c.codePage, "-d", dictionary, "--explain", "--json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = Cli(args, c.text);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    std::string shown;
    for (const int line : c.lines) shown += "\"line\":" + std::to_string(line) + ",";
    std::string found;
    // Cuts each line number out of the JSON, from its name up to and including the comma, and
    // joins them in output order. An extra, missing or misplaced line therefore fails the
    // comparison.
    for (std::size_t at = run.standardOutput.find("\"line\":"); at != std::string::npos;
         at = run.standardOutput.find("\"line\":", at + 1)) {
      found += run.standardOutput.substr(at, run.standardOutput.find(',', at) - at + 1);
    }
    // The label reads options[1], so each case needs at least two options.
    EXPECT_EQ(found, shown) << c.codePage << " " << c.options.front() << " " << c.options[1];
  }
}

TEST_F(CliTest, ExplainJsonDecodesTheCodePageAndKeepsWhatDoesNotDecode) {
  // 1251: Cyrillic as UTF-8.
  const std::string cyrillic = Write("cyr.txt", "\xE6 - \xC6\r\n");
  // Everything here decodes, so no _bytes field appears. Standard input is named - in the JSON,
  // not (standard input) as in the plain form.
  const ProcessResult run = Cli({"-c", "1251", "-d", cyrillic, "--explain", "--json"}, "a\xE6\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput,
            "{\"input\":\"-\",\"line\":1,\"text\":\"a\xD0\xB6\",\"changed\":true,\"steps\":[{"
            "\"entry\":1,\"written\":\"\xD0\xB6 - \xD0\x96\",\"key\":\"\xD0\xB6\",\"replacement\":"
            "\"\xD0\x96\",\"replacements\":1,\"text\":\"a\xD0\x96\"}],\"result\":\"a\xD0\x96\"}\n");
  // 932: full-width a (82 81) and A (82 60); A0 is no character there.
  const std::string japanese = Write("jp.txt", "\x82\x81 - \x82\x60\xA0\r\n");
  const ProcessResult odd =
      Cli({"-c", "932", "-d", japanese, "--explain", "--json"}, "a\x82\x81\n");
  EXPECT_EQ(odd.exitStatus, 0) << odd.standardError;
  // Each value holding the undecodable A0 shows U+FFFD (EF BF BD) in its place and gets a _bytes
  // twin with the raw bytes in hex: 618260a0 is a, then 82 60, then A0. The key decodes fully and
  // has no twin.
  EXPECT_EQ(
      odd.standardOutput,
      "{\"input\":\"-\",\"line\":1,\"text\":\"a\xEF\xBD\x81\",\"changed\":true,\"steps\":[{"
      "\"entry\":1,\"written\":\"\xEF\xBD\x81 - \xEF\xBC\xA1\xEF\xBF\xBD\",\"written_bytes\":"
      "\"8281202d208260a0\",\"key\":\"\xEF\xBD\x81\",\"replacement\":\"\xEF\xBC\xA1\xEF\xBF\xBD\","
      "\"replacement_bytes\":\"8260a0\",\"replacements\":1,\"text\":\"a\xEF\xBC\xA1\xEF\xBF\xBD\","
      "\"text_bytes\":\"618260a0\"}],\"result\":\"a\xEF\xBC\xA1\xEF\xBF\xBD\",\"result_bytes\":"
      "\"618260a0\"}\n");
  // UTF-8: a lone lead byte; quotes, backslashes and control bytes escaped.
  const std::string utf8 = Write("u.txt", "q - \"\\\t\x01\r\n");
  const ProcessResult broken = Cli({"-c", "utf-8", "-d", utf8, "--explain", "--json"}, "\xC3q\n");
  EXPECT_EQ(broken.exitStatus, 0) << broken.standardError;
  // q cannot continue the lead byte C3, so C3 alone becomes U+FFFD and q is kept; c371 gives both
  // raw bytes.
  EXPECT_NE(broken.standardOutput.find("\"text\":\"\xEF\xBF\xBDq\",\"text_bytes\":\"c371\""),
            std::string::npos)
      << broken.standardOutput;
  EXPECT_NE(broken.standardOutput.find("\"replacement\":\"\\\"\\\\\\t\\u0001\""), std::string::npos)
      << broken.standardOutput;
}

TEST_F(CliTest, ExplainRefusesWhatItCannotDo) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // First come options that clash with --explain, then ones refused when given without it, then
  // bad ranges (lines count from 1), an unknown mode and an empty search text. The last case
  // concerns --stats alone.
  const std::vector<std::vector<std::string>> wrong = {
      {"--explain", "-o", "out.txt"},
      {"--explain", "--stats"},
      {"--explain", "--check"},
      {"--lines", "2"},
      {"--grep", "a"},
      {"--json"},
      {"--explain", "--lines", "0"},
      {"--explain", "--lines", "3-2"},
      {"--explain", "--lines", "x"},
      {"--explain=some"},
      {"--explain", "--grep="},
      {"--stats", "-o", "-"},
  };
  for (const auto& options : wrong) {
    std::vector<std::string> args = {"-d", dictionary};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult run = Cli(args, "a\n");
    EXPECT_EQ(run.exitStatus, 2) << options.front() << " " << options.back();
    EXPECT_EQ(run.standardOutput, "");
  }
}

TEST_F(CliTest, ExplainFailsOnAMissingInputAndGoesOnWithKeepGoing) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  const std::string input = Write("in.qem", "a\n");
  // With -k the run goes on to the second input after the missing one, but the exit status still
  // reports the failure.
  const ProcessResult run = Cli({"-d", dictionary, "-k", "--explain", "none.qem", input});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.standardError.starts_with("qem2txt-cli: cannot open input none.qem"))
      << run.standardError;
  EXPECT_EQ(run.standardOutput, input + ":1: a\n  1  a - b  1x  b\n\n");
}

}  // namespace
}  // namespace qem::testing

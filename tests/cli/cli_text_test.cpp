// What the command makes of the text: code pages and case folding, the
// pane's line-break rule, the capacity stop, and agreement with the core.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

// "ёж - ok" and "ЁЖ ёж" in windows-1251 and in UTF-8. In 1252 the byte of ё
// has no upper-case form, so only ж/Ж (there æ/Æ) would fold.
const std::string kDictionary1251 = "\xB8\xE6 - ok\r\n";
const std::string kSource1251 = "\xA8\xC6 \xB8\xE6\n";
const std::string kDictionaryUtf8 = "\xD1\x91\xD0\xB6 - ok\r\n";
const std::string kSourceUtf8 = "\xD0\x81\xD0\x96 \xD1\x91\xD0\xB6\n";

TEST_F(CliTest, CodePageDecidesCaseFolding) {
  struct Case {
    std::string dictionary;
    std::string source;
    std::vector<std::string> options;
    std::vector<std::string> environment;
    std::string expected;
  };
  const Case cases[] = {
      {kDictionary1251, kSource1251, {"-c", "1251"}, {"LC_ALL=C"}, "ok ok\r\n"},
      {kDictionary1251, kSource1251, {"--codepage", "windows-1251"}, {}, "ok ok\r\n"},
      {kDictionary1251, kSource1251, {"-c", "utf-8"}, {}, "\xA8\xC6 ok\r\n"},
      {kDictionary1251, kSource1251, {}, {"LC_ALL=ru_RU.CP1251"}, "ok ok\r\n"},
      {kDictionary1251, kSource1251, {}, {"LC_ALL=C"}, "\xA8\xC6 ok\r\n"},
      {kDictionary1251, kSource1251, {}, {"LC_ALL=C", "LANG=ru_RU.CP1251"}, "\xA8\xC6 ok\r\n"},
      {kDictionary1251, kSource1251, {}, {"LANG=ru_RU.CP1251"}, "ok ok\r\n"},
      {kDictionaryUtf8, kSourceUtf8, {"-c", "utf-8"}, {"LC_ALL=C"}, "ok ok\r\n"},
      {kDictionaryUtf8, kSourceUtf8, {"-c", "65001"}, {}, "ok ok\r\n"},
      {kDictionaryUtf8, kSourceUtf8, {}, {"LANG=ru_RU.UTF-8"}, "ok ok\r\n"},
      {kDictionaryUtf8, kSourceUtf8, {"-c", "1251"}, {}, "\xD0\x81\xD0\x96 ok\r\n"},
  };
  for (const Case& c : cases) {
    const std::string dictionary = Write("dic.txt", c.dictionary);
    std::vector<std::string> args = {"-d", dictionary};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = Cli(args, c.source, c.environment);
    const std::string label =
        ::testing::PrintToString(c.options) + ::testing::PrintToString(c.environment);
    EXPECT_EQ(run.exitStatus, 0) << label << run.standardError;
    EXPECT_EQ(run.standardOutput, c.expected) << label;
  }
}

struct PaneCase {
  std::string source;
  std::string expected;  // with an empty dictionary
};

const PaneCase kPaneCases[] = {
    {"", ""},
    {"a\nb", "a\r\nb\r\n"},
    {"a\rb\r\n", "a\r\nb\r\n"},
    {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
    {"a\n\rb", "a\r\n\r\nb\r\n"},
    {"\r\n", "\r\n"},
    {"\n\n", "\r\n\r\n"},
    {std::string("a\0b\nc", 5), "a\r\n"},
    {std::string("\0a", 2), ""},
    {"\xEF\xBB\xBFx\n", "\xEF\xBB\xBFx\r\n"},
};

TEST_F(CliTest, FilesAndStandardInputFollowThePaneRule) {
  const std::string dictionary = Write("dic.txt", "");
  for (const PaneCase& c : kPaneCases) {
    const std::string label = ::testing::PrintToString(c.source);
    const std::string source = Write("in.qem", c.source);
    const ProcessResult fromFile = Cli({"-d", dictionary, source});
    EXPECT_EQ(fromFile.exitStatus, 0) << label << fromFile.standardError;
    EXPECT_EQ(fromFile.standardOutput, c.expected) << label;
    const ProcessResult fromInput = Cli({"-d", dictionary}, c.source);
    EXPECT_EQ(fromInput.exitStatus, 0) << label << fromInput.standardError;
    EXPECT_EQ(fromInput.standardOutput, c.expected) << label;
  }
}

// The command must write exactly what the desktop program's Load and Save
// would: the core's pane reading and conversion, done here in-process.
TEST_F(CliTest, MatchesTheCoreDoneInProcess) {
  struct Case {
    std::string codePage;
    std::string dictionary;
    std::string source;
  };
  const Case cases[] = {
      {"1252", ReadBytes(kExamplesFolder + "/dic.txt"), ReadBytes(kExamplesFolder + "/sample.qem")},
      {"1252", "aa - x\r\na - b\nb - c\r\nab - Q\nx -  \r\n - z\rnone", "aaaa\naaa\rxAbyaBz\n\nX"},
      {"1251", kDictionary1251, kSource1251 + "\r\xB8\n\xA8\xC6\xC6"},
      // 932: 0x83 0x41 is katakana a; the trail byte 0x5C must not be taken for a break
      // or a match of "\\".
      {"932", "\\ - /\r\n\x82\x81 - A\r\n", "\x95\x5C\\\r\x82\x60\x82\x81\n\x83\x41"},
      {"932", "a - b\r\n", "\x81\na\x81"},
      {"utf-8", kDictionaryUtf8 + "\xC3\xA9 - e\r\n", kSourceUtf8 + "\xC3\x89t\xC3\xA9\n\xFF\xC3"},
  };
  for (const Case& c : cases) {
    const std::string label = c.codePage + " " + ::testing::PrintToString(c.source);
    const std::string dictionaryFile = Write("dic.txt", c.dictionary);
    const std::string sourceFile = Write("in.qem", c.source);
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage);
    LineList dictionary;
    LoadDictionary(dictionary, dictionaryFile);
    std::string expected;
    ConvertPaneText(ReadPaneText(sourceFile, *codePage), dictionary, *codePage, expected);

    const ProcessResult run = Cli({"-c", c.codePage, "-d", dictionaryFile, sourceFile});
    EXPECT_EQ(run.exitStatus, 0) << label << run.standardError;
    EXPECT_EQ(run.standardOutput, expected) << label;
    const ProcessResult fromInput = Cli({"-c", c.codePage, "-d", dictionaryFile}, c.source);
    EXPECT_EQ(fromInput.standardOutput, expected) << label;
  }
}

TEST_F(CliTest, LineBreakOptionChoosesWhatEndsEachLine) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("in.qem", "a1\r\na2\ra3\n\na4");
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "b1\r\nb2\r\nb3\r\n\r\nb4\r\n"},
      {{"--line-break", "crlf"}, "b1\r\nb2\r\nb3\r\n\r\nb4\r\n"},
      {{"--line-break=lf"}, "b1\nb2\nb3\n\nb4\n"},
      {{"--line-break", "lf", "--line-break", "crlf"}, "b1\r\nb2\r\nb3\r\n\r\nb4\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-d", dictionary, "in.qem"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, c.expected) << ::testing::PrintToString(c.options);
  }
  // A CR that is the second byte of a double-byte character stays.
  Write("dbcs.qem", "\x81\ra\n");
  const ProcessResult dbcs = Cli({"-c", "932", "-d", dictionary, "--line-break", "lf", "dbcs.qem"});
  EXPECT_EQ(dbcs.standardOutput, "\x81\rb\n");
}

TEST_F(CliTest, LineOverTheCapacityStopsAndLeavesTheOldFile) {
  // Each entry makes every "a" a thousand: the second line passes the
  // capacity at the third entry.
  std::string growing;
  for (int i = 0; i < 5; ++i) growing += "a - " + std::string(1000, 'a') + "\r\n";
  const std::string dictionary = Write("dic.txt", growing);
  Write("grows.qem", "x\na\n");
  Write("out.txt", "older result\r\n");
  const std::string message =
      "qem2txt-cli: cannot convert input grows.qem: a line is longer than 64 MiB\n";

  // Standard output is a stream: the lines before the failing one are out.
  const ProcessResult toOutput = Cli({"-d", dictionary, "grows.qem"});
  EXPECT_EQ(toOutput.exitStatus, 1);
  EXPECT_EQ(toOutput.standardError, message);
  EXPECT_EQ(toOutput.standardOutput, "x\r\n");

  const ProcessResult toFile = Cli({"-d", dictionary, "-o", "out.txt", "grows.qem"});
  EXPECT_EQ(toFile.exitStatus, 1);
  EXPECT_EQ(toFile.standardError, message);
  EXPECT_EQ(ReadBytes(PathOf("out.txt")), "older result\r\n");
}

TEST_F(CliTest, StandardInputWithALineOverTheCapacityFails) {
  const std::string dictionary = Write("dic.txt", "");
  const ProcessResult tooLong = Cli({"-d", dictionary}, std::string(kMemoCapacity + 1, 'a'));
  EXPECT_EQ(tooLong.exitStatus, 1);
  EXPECT_EQ(tooLong.standardError,
            "qem2txt-cli: cannot convert standard input: a line is longer than 64 MiB\n");
  EXPECT_EQ(tooLong.standardOutput, "");

  // Whatever follows a NUL is never part of the text, however long it is.
  std::string endsEarly = std::string("ok\n\0", 4) + std::string(kMemoCapacity + 1, 'a');
  const ProcessResult early = Cli({"-d", dictionary}, endsEarly);
  EXPECT_EQ(early.exitStatus, 0) << early.standardError;
  EXPECT_EQ(early.standardOutput, "ok\r\n");
}

}  // namespace
}  // namespace qem::testing

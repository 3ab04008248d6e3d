// Messages and exit statuses: failures, usage errors, help and version.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

// Exit status 1 stands for a run that was well formed but failed at a file, while the usage errors
// further down expect 2. Relative names resolve in the test's own folder, yet the message has to
// repeat them unexpanded.
TEST_F(CliTest, FailuresNameTheStepTheRoleAndTheFileAsGiven) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("in.qem", "a\n");
  // One folder with an input's name plays all three roles below: dictionary, input and output. The
  // reason after the colon stays the same, so only the words before it tell which role failed.
  fs::create_directory(PathOf("folder.qem"));
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole line
  };
  const Case cases[] = {
      {{"-d", "nowhere/dic.txt", "in.qem"},
       "cannot open dictionary nowhere/dic.txt: No such file or directory"},
      {{"--dictionary", "folder.qem", "in.qem"},
       "cannot open dictionary folder.qem: Is a directory"},
      {{"-d", dictionary, "missing.qem"},
       "cannot open input missing.qem: No such file or directory"},
      {{"-d", dictionary, "folder.qem"}, "cannot open input folder.qem: Is a directory"},
      {{"-d", dictionary, "-o", "nowhere/out.txt", "in.qem"},
       "cannot create output nowhere/out.txt: No such file or directory"},
      {{"-d", dictionary, "-o", "folder.qem", "in.qem"},
       "cannot create output folder.qem: Is a directory"},
      {{"-d", dictionary, "-o", "/dev/full", "in.qem"},
       "cannot write output /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli(c.args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.exitStatus, 1);
    // Equality pins the whole stream: one line, with no usage text after it.
    EXPECT_EQ(run.standardError, "qem2txt-cli: " + c.message + "\n");
    EXPECT_EQ(run.standardOutput, "");
  }
  // The case with nowhere/out.txt must not fall back to an out.txt in the working folder when the
  // folder it names is missing.
  EXPECT_FALSE(fs::exists(PathOf("out.txt")));
}

// A dictionary whose lines cannot hold it whole would convert with part of
// its entries, or none, and look like a good run: refused, nothing written.
TEST_F(CliTest, ADictionaryThatIsNotTextInTheCodePageFails) {
  Write("in.qem", "a\n");
  // The size travels with the bytes because they contain NULs, at which a string built from the
  // pointer alone would stop. In the first case the mark has 2 bytes and the seven characters 2
  // each, so 16. Its literal is split because the hex escape would otherwise take the following
  // 'a' as another digit. The UTF-32 mark begins with the same FF FE as the UTF-16 one, so testing
  // for UTF-16 first would give the wrong message.
  const struct {
    const char* bytes;
    std::size_t size;
    std::string why;
  } cases[] = {
      {"\xFF\xFE"
       "a\0 \0-\0 \0b\0\r\0\n\0",
       16, "is UTF-16 text; save it in the code page"},
      {"a\0 \0-\0 \0b\0\r\0\n\0", 14, "is UTF-16 text; save it in the code page"},
      {"\xFF\xFE\0\0a\0\0\0", 8, "is UTF-32 text; save it in the code page"},
      {"x - y\r\na - b\0c - d\r\n", 20, "holds a NUL byte in line 2, where reading stops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Write("dic.txt", std::string(c.bytes, c.size));
    // Both destinations are tried, since a refusal that came after the output was opened could
    // leave an empty out.txt behind. The -o pair goes after the input name, which works because
    // options may follow inputs.
    for (const bool toFile : {false, true}) {
      std::vector<std::string> args{"-d", "dic.txt", "in.qem"};
      if (toFile) args.insert(args.end(), {"-o", "out.txt"});
      const ProcessResult run = Cli(args);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.standardError, "qem2txt-cli: dictionary dic.txt " + c.why + "\n");
      EXPECT_EQ(run.standardOutput, "");
      EXPECT_FALSE(fs::exists(PathOf("out.txt")));
    }
  }
}

TEST_F(CliTest, OutputFolderThatCannotBeCreatedIsNamed) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("in.qem", "a\n");
  // A regular file stands where the path file/out needs a folder, so creating the output folder
  // fails whatever rights the user running the test has.
  Write("file", "not a folder\n");
  const ProcessResult run = Cli({"-d", dictionary, "--output-dir", "file/out", "in.qem"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError,
            "qem2txt-cli: cannot create output folder file/out: Not a directory\n");
}

TEST_F(CliTest, FullStandardOutputIsAFailure) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // /dev/full opens normally and fails on writing, so the error can surface as late as the final
  // flush of such a short result. No input is named, so the text "a\n" comes from standard input.
  // LC_ALL=C keeps the system's reason in the English words compared below.
  ProcessRun run{{kCliPath, "-d", dictionary}, "a\n", {"LC_ALL=C"}, std::nullopt, "/dev/full"};
  const ProcessResult result = Run(run);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "qem2txt-cli: cannot write standard output: No space left on device\n");
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrongInOurWords) {
  Write("dic.txt", "a - b\r\n");
  Write("a.qem", "a\n");
  Write("b.qem", "b\n");
  // These two differ only in their folder. Under --output-dir both lead to out/c.txt, and the
  // second result would overwrite the first.
  Write("x/c.qem", "c\n");
  Write("y/c.qem", "c\n");
  // The folder has to exist beforehand, because fs::is_empty throws for a missing path. Staying
  // empty then shows that no case wrote into it.
  fs::create_directory(PathOf("out"));
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole first line
  };
  // The message quotes the option as it was spelled, short or long. In "-kx" the k is a valid
  // flag, so only x is reported. The numbers 0 and 2000 lie on either side of the range 1 to 1024.
  // Naming no input means standard input, just as "-" does, and that has no file name from which
  // to derive a result.
  const Case cases[] = {
      {{"--bogus", "a.qem"}, "unknown option --bogus"},
      {{"-x", "a.qem"}, "unknown option -x"},
      {{"-kx", "a.qem"}, "unknown option -x"},
      {{"a.qem", "-o"}, "option -o needs a file name"},
      {{"a.qem", "--output-dir"}, "option --output-dir needs a folder name"},
      {{"a.qem", "-j"}, "option -j needs a number"},
      {{"-o", "", "a.qem"}, "option -o needs a file name, not an empty word"},
      {{"--output=", "a.qem"}, "option --output needs a file name, not an empty word"},
      {{"--output-dir", "", "a.qem"}, "option --output-dir needs a folder name, not an empty word"},
      {{"-c", "", "a.qem"}, "option -c needs a code page, not an empty word"},
      {{"", "a.qem"}, "an input file name is empty"},
      {{"-j", "abc", "a.qem"}, "option -j takes a number from 1 to 1024, not 'abc'"},
      {{"--jobs=0", "a.qem"}, "option --jobs takes a number from 1 to 1024, not '0'"},
      {{"-j2000", "a.qem"}, "option -j takes a number from 1 to 1024, not '2000'"},
      {{"--line-break", "cr", "a.qem"}, "option --line-break takes crlf or lf, not 'cr'"},
      {{"--check=yes"}, "option --check takes no value"},
      {{"-c", "nonesuch", "-o", "out.txt", "a.qem"}, "unknown code page 'nonesuch'"},
      {{"-o", "out.txt", "a.qem", "b.qem"},
       "--output takes a single input; use --output-dir for several"},
      {{"-o", "out.txt", "--output-dir", "out", "a.qem"},
       "--output and --output-dir exclude each other"},
      {{"--output-dir", "out"}, "--output-dir cannot name a result for standard input"},
      {{"--output-dir", "out", "a.qem", "-"},
       "--output-dir cannot name a result for standard input"},
      {{"--output-dir", "out", "x/c.qem", "y/c.qem"},
       "two inputs would both be written to out/c.txt"},
      {{"--check", "a.qem"}, "--check takes no input or output files"},
  };
  for (const Case& c : cases) {
    // The valid dictionary comes first so that each case fails for its own mistake and not for a
    // missing -d.
    std::vector<std::string> args = {"-d", "dic.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Cli(args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    // Only the start and the end of the text are pinned, so the usage lines between them can
    // change without touching this test.
    EXPECT_TRUE(
        run.standardError.starts_with("qem2txt-cli: " + c.message + "\nUsage: qem2txt-cli "))
        << run.standardError;
    EXPECT_TRUE(run.standardError.ends_with("Try 'qem2txt-cli --help' for more information.\n"));
    EXPECT_FALSE(fs::exists(PathOf("out.txt")));
    EXPECT_TRUE(fs::is_empty(PathOf("out")));
  }
}

TEST_F(CliTest, OptionsTakeTheirValuesInEachUsualSpelling) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("a.qem", "xa\n");
  // A value may be the next word, be joined to a short option, or follow "=" after a long one. In
  // "-kj2" the flag k shares its word with j, which takes the rest, 2, as its value.
  const std::vector<std::string> spellings[] = {
      {"-d", dictionary, "-o", "out.txt", "a.qem"},
      {"-d" + dictionary, "-oout.txt", "a.qem"},
      {"--dictionary=" + dictionary, "--output=out.txt", "a.qem"},
      {"--dictionary", dictionary, "-kj2", "--output", "out.txt", "--", "a.qem"},
      {"--progress", "--no-progress", "--line-break=crlf", "-d", dictionary, "-o", "out.txt",
       "a.qem"},
  };
  for (const std::vector<std::string>& args : spellings) {
    // A result left by the previous spelling would let a run that wrote nothing pass.
    fs::remove(PathOf("out.txt"));
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitStatus, 0) << ::testing::PrintToString(args) << run.standardError;
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "xb\r\n") << ::testing::PrintToString(args);
  }
  // After "--" a word that looks like an option is an input.
  Write("-k", "a\n");
  // Without "--" the word would be taken as the flag k, and no input file would be named.
  const ProcessResult dashed = Cli({"-d", dictionary, "--", "-k"});
  EXPECT_EQ(dashed.exitStatus, 0) << dashed.standardError;
  EXPECT_EQ(dashed.standardOutput, "b\r\n");
}

TEST_F(CliTest, ResultNeverReplacesTheDictionary) {
  const std::string bytes = "a - b\n";
  Write("dic.txt", bytes);
  // Its name is chosen so that --output-dir derives dic.txt, the dictionary itself, although no
  // argument spells out that output.
  Write("dic.qem", "a\n");
  fs::create_directory(PathOf("sub"));
  fs::create_symlink(PathOf("dic.txt"), PathOf("sub/link.txt"));
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // would miss it; the files themselves must be compared.
  fs::create_hard_link(PathOf("dic.txt"), PathOf("hard.txt"));
  const std::vector<std::string> cases[] = {
      {"-d", "dic.txt", "-o", "dic.txt", "dic.qem"},
      {"-d", "dic.txt", "-o", "./sub/../dic.txt", "dic.qem"},
      {"-d", "sub/link.txt", "-o", "dic.txt", "dic.qem"},
      {"-d", "dic.txt", "-o", "hard.txt", "dic.qem"},
      {"-d", "dic.txt", "--output-dir", ".", "dic.qem"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProcessResult run = Cli(args);
    EXPECT_EQ(run.exitStatus, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.standardError.find("would replace the dictionary"), std::string::npos)
        << run.standardError;
    // The bytes are read back because a refusal after opening the output would already have
    // emptied the dictionary. This covers hard.txt too, which shares them.
    EXPECT_EQ(ReadBytes(PathOf("dic.txt")), bytes);
  }
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::string option;
    std::string expected;  // part of the output
  };
  // Each option stands alone, with neither dictionary nor input, and must still succeed. The
  // version's expected text includes its line break, so nothing may follow the number on that
  // line.
  const Case cases[] = {
      {"--help", "--output-dir"},
      {"-h", "--codepage"},
      {"--version", std::string("qem2txt-cli ") + QEM_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = Cli({c.option});
    EXPECT_EQ(run.exitStatus, 0) << c.option;
    EXPECT_EQ(run.standardError, "") << c.option;
    EXPECT_NE(run.standardOutput.find(c.expected), std::string::npos) << run.standardOutput;
  }
}

}  // namespace
}  // namespace qem::testing

// Where results go: standard output, one file, a folder; the example.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built command as a child process and checks its exit status, its two output streams and
// the bytes left on disk. The tests share no state but these three paths to the example; the
// others write a small dictionary and inputs into the test's folder first, then run the command
// with names relative to it. A dictionary line such as "a - b" turns a into b whatever its case,
// and results end their lines in CR LF, so short literals are enough to tell what was read,
// converted and written.
const std::string kExampleDictionary = kExamplesFolder + "/dic.txt";
const std::string kExampleSource = kExamplesFolder + "/sample.qem";
const std::string kExampleResult = kExamplesFolder + "/sample.txt";

TEST_F(CliTest, ConvertsTheExampleToStandardOutput) {
  const ProcessResult run = Cli({"-d", kExampleDictionary, kExampleSource});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, ReadBytes(kExampleResult));
}

TEST_F(CliTest, ReadsStandardInputWithoutFileOrWithDash) {
  const std::string source = ReadBytes(kExampleSource);
  // Both forms must read the child's standard input, which is the second argument of Cli. The
  // count printed on a mismatch tells them apart: 2 without a file, 3 with the dash.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-d", kExampleDictionary},
        std::vector<std::string>{"-d", kExampleDictionary, "-"}}) {
    const ProcessResult run = Cli(args, source);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, ReadBytes(kExampleResult)) << args.size() << " arguments";
  }
}

TEST_F(CliTest, OutputOptionReplacesTheFileAndPrintsNothing) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  const std::string source = Write("in.qem", "xAx\n");
  // The old content has 25 bytes and the new one 5, so writing over it without cutting the file
  // would leave a tail that the comparison shows.
  Write("out.txt", "an older, longer result\r\n");
  for (const std::string option : {"-o", "--output"}) {
    const ProcessResult run = Cli({"-d", dictionary, option, "out.txt", source});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "xbx\r\n");
  }
}

TEST_F(CliTest, OutputOptionTakesStandardInput) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  const ProcessResult run = Cli({"-d", dictionary, "-o", "out.txt"}, "a\n");
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(ReadBytes(PathOf("out.txt")), "b\r\n");
}

TEST_F(CliTest, OutputFolderNamesEachResultAfterItsInput) {
  struct Case {
    std::string input;
    std::string result;
  };
  // A last suffix gives way to .txt, so v1.2.qem keeps its inner dot and becomes v1.2.txt. A name
  // without a suffix gets one added, and the leading dot of .hidden does not start a suffix.
  const Case cases[] = {
      {"in/a.qem", "a.txt"},         {"in/notes", "notes.txt"},         {"in/v1.2.qem", "v1.2.txt"},
      {"in/.hidden", ".hidden.txt"}, {"in/already.txt", "already.txt"},
  };
  // Each input holds its own path, so its result tells where it came from: "in/a.qem" matches
  // "IN/" and becomes "from:a.qem". The substr(3) below drops the same "in/" from the expected
  // text.
  const std::string dictionary = Write("dic.txt", "IN/ - from:\r\n");
  fs::create_directory(PathOf("out"));
  std::vector<std::string> args = {"-d", dictionary, "--output-dir", "out"};
  for (const Case& c : cases) {
    Write(c.input, c.input + "\n");
    args.push_back(c.input);
  }
  const ProcessResult run = Cli(args);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  for (const Case& c : cases) {
    ASSERT_TRUE(fs::exists(PathOf("out/" + c.result))) << c.input;
    EXPECT_EQ(ReadBytes(PathOf("out/" + c.result)), "from:" + c.input.substr(3) + "\r\n")
        << c.input;
  }
  // As many entries as cases means that nothing else, such as a temporary file, stays in the
  // folder, and that no two results fell on one name.
  EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("out")), fs::directory_iterator()),
            std::ssize(cases));
}

TEST_F(CliTest, SeveralInputsFollowEachOtherOnStandardOutput) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  // This input ends without a line break. The result must get one, or the next input would
  // continue the line as "b1b2".
  Write("one.qem", "a1");
  Write("two.qem", "a2\r\na3");
  const ProcessResult run = Cli({"-d", dictionary, "one.qem", "two.qem"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "b1\r\nb2\r\nb3\r\n");
}

TEST_F(CliTest, StopsAtTheFirstFailingInput) {
  const std::string dictionary = Write("dic.txt", "a - b\r\n");
  Write("one.qem", "a1");
  // This input is good, so a missing three.txt below can only mean that the command stopped before
  // it. The file two.qem is left out on purpose and is the one that fails.
  Write("three.qem", "a3");
  fs::create_directory(PathOf("out"));
  const ProcessResult toFolder =
      Cli({"-d", dictionary, "--output-dir", "out", "one.qem", "two.qem", "three.qem"});
  EXPECT_EQ(toFolder.exitStatus, 1);
  EXPECT_TRUE(toFolder.standardError.starts_with("qem2txt-cli: cannot open input two.qem"))
      << toFolder.standardError;
  // The result finished before the failure stays in place; a failing batch does not take back its
  // earlier work.
  EXPECT_EQ(ReadBytes(PathOf("out/one.txt")), "b1\r\n");
  EXPECT_FALSE(fs::exists(PathOf("out/two.txt")));
  EXPECT_FALSE(fs::exists(PathOf("out/three.txt")));

  // The same holds for standard output: what the first input gave has been sent and is followed by
  // nothing.
  const ProcessResult toOutput = Cli({"-d", dictionary, "one.qem", "two.qem", "three.qem"});
  EXPECT_EQ(toOutput.exitStatus, 1);
  EXPECT_EQ(toOutput.standardOutput, "b1\r\n");
}

TEST_F(CliTest, NeverWritesTheDictionary) {
  // Lone LF breaks and no final break: any save would rewrite them as CR LF.
  const std::string bytes = "a - b\nc - d";
  const std::string dictionary = Write("dic.txt", bytes);
  // The time is compared as well as the bytes, since a save that wrote the same bytes again would
  // pass the comparison of content.
  const fs::file_time_type before = fs::last_write_time(dictionary);
  const ProcessResult run = Cli({"-d", dictionary}, "ac\n");
  EXPECT_EQ(run.standardOutput, "bd\r\n");
  EXPECT_EQ(ReadBytes(dictionary), bytes);
  EXPECT_EQ(fs::last_write_time(dictionary), before);
}

TEST_F(CliTest, DefaultDictionaryIsTheOneBesideTheProgram) {
  fs::create_directory(PathOf("bin"));
  const fs::path program = PathOf("bin/qem2txt-cli");
  // The command is copied so that the folder beside it belongs to the test and starts without a
  // dictionary.
  fs::copy_file(kCliPath, program);
  // Built by hand because Cli would start the original program. The environment holds LC_ALL
  // alone, so no HOME or XDG_CONFIG_HOME can lead to a user's dictionary.
  ProcessRun run{{program.string()}, "abc\n", {"LC_ALL=C"}, std::nullopt, std::nullopt};

  const ProcessResult withoutDictionary = Run(run);
  EXPECT_EQ(withoutDictionary.exitStatus, 1);
  // The message must give the full path beside the program, which shows where the command looked.
  EXPECT_TRUE(withoutDictionary.standardError.starts_with("qem2txt-cli: cannot open dictionary " +
                                                          PathOf("bin/dic.txt").string()))
      << withoutDictionary.standardError;

  // The same run is repeated with just this file added, so the change from failure to "axc" comes
  // from it.
  Write("bin/dic.txt", "B - x\r\n");
  const ProcessResult withDictionary = Run(run);
  EXPECT_EQ(withDictionary.exitStatus, 0) << withDictionary.standardError;
  EXPECT_EQ(withDictionary.standardOutput, "axc\r\n");
}

// Installed as a package installs it: PREFIX/bin without a dictionary,
// the example in PREFIX/share/qem2txt. Without -d the command reads the
// user's own dictionary, the example while that is not made yet, and never
// makes a file itself.
TEST_F(CliTest, InstalledTheDefaultDictionaryIsTheUsersOwn) {
  fs::create_directories(PathOf("usr/bin"));
  fs::create_directories(PathOf("usr/share/qem2txt"));
  const fs::path program = PathOf("usr/bin/qem2txt-cli");
  fs::copy_file(kCliPath, program);
  // Every dictionary in this test replaces b with a word of its own, so the output names the file
  // that was read: "aexamplec" here, "aminec" for the user's own.
  Write("usr/share/qem2txt/dic.txt", "B - example\r\n");
  const std::string config = PathOf("config").string();
  ProcessRun run{{program.string()},
                 "abc\n",
                 {"LC_ALL=C", "XDG_CONFIG_HOME=" + config, "HOME=" + PathOf("home").string()},
                 std::nullopt,
                 std::nullopt};

  // The config folder does not exist yet. The run has to fall back to the example and must leave
  // both that folder and usr/bin/dic.txt unmade.
  const ProcessResult beforeFirstStart = Run(run);
  EXPECT_EQ(beforeFirstStart.exitStatus, 0) << beforeFirstStart.standardError;
  EXPECT_EQ(beforeFirstStart.standardOutput, "aexamplec\r\n");
  EXPECT_FALSE(fs::exists(config));
  EXPECT_FALSE(fs::exists(PathOf("usr/bin/dic.txt")));

  Write("config/qem2txt/dic.txt", "B - mine\r\n");
  const ProcessResult own = Run(run);
  EXPECT_EQ(own.standardOutput, "aminec\r\n") << own.standardError;

  // Without XDG_CONFIG_HOME: ~/.config.
  Write("home/.config/qem2txt/dic.txt", "B - home\r\n");
  // The dictionary under config is still there but can no longer be found, so the answer has to
  // come from HOME.
  run.environment = {"LC_ALL=C", "HOME=" + PathOf("home").string()};
  EXPECT_EQ(Run(run).standardOutput, "ahomec\r\n");

  // A dictionary beside the program is still its own.
  Write("usr/bin/dic.txt", "B - beside\r\n");
  // All the dictionaries exist by now, so this also checks the order: the one beside the program
  // wins over the user's and the example.
  EXPECT_EQ(Run(run).standardOutput, "abesidec\r\n");
}

}  // namespace
}  // namespace qem::testing

// Where results go as Unix users expect: "-" and the descriptor names, the
// output folder created, results that would replace an input refused, and
// --keep-going.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/cli/cli_test_support.h"

namespace qem::testing {
namespace {

namespace fs = std::filesystem;

// Checks which targets the command accepts, which it refuses, and how a batch goes on after a
// failure. Each test starts from the dictionary and the input made in SetUp, then runs the command
// directly through Cli, or through Shell where redirections or closed descriptors matter. Names
// are relative to the test's folder. Exit status 2 stands for a refusal before anything is
// converted, 1 for a failure during the run, so the refusal tests also compare the files' bytes to
// prove that nothing was touched.
class CliTargetTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Write("dic.txt", "a - b\r\n");
    Write("in.qem", "xa\n");
  }
  // Runs `script` with sh in the test's folder; "$0" is the batch command.
  ProcessResult Shell(const std::string& script) const {
    // With sh -c, the first argument after the script becomes "$0", which spares the scripts from
    // quoting the command's path themselves. The child's standard input is empty.
    return Run({{"/bin/sh", "-c", script, kCliPath}, "", {"LC_ALL=C"}, std::nullopt, std::nullopt});
  }
};

TEST_F(CliTargetTest, DashIsStandardOutput) {
  const ProcessResult run = Cli({"-d", "dic.txt", "-o", "-", "in.qem"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "xb\r\n");
  // The dash must not be taken as a file name.
  EXPECT_FALSE(fs::exists(PathOf("-")));
}

TEST_F(CliTargetTest, DescriptorNamesWriteToTheOpenDescriptor) {
  struct Case {
    std::string script;
    std::string log;  // log.txt afterwards; it starts as "old\n"
  };
  // The shell opens log.txt for appending and the command has to write through that descriptor.
  // Opening the name anew and cutting the file, or renaming a new file over it, would lose the
  // "old" line. An empty log marks the row that must be refused: two inputs cannot share one
  // --output.
  const Case cases[] = {
      {"\"$0\" -d dic.txt -o /dev/stdout in.qem >> log.txt", "old\nxb\r\n"},
      {"\"$0\" -d dic.txt -o /dev/stderr in.qem 2>> log.txt", "old\nxb\r\n"},
      {"\"$0\" -d dic.txt -o /dev/fd/3 in.qem 3>> log.txt", "old\nxb\r\n"},
      {"\"$0\" -d dic.txt -o /proc/self/fd/4 in.qem 4>> log.txt", "old\nxb\r\n"},
      {"\"$0\" -d dic.txt -o - in.qem >> log.txt", "old\nxb\r\n"},
      {"\"$0\" -d dic.txt --output=/dev/stdout in.qem in.qem >> log.txt", ""},  // usage error
  };
  for (const Case& c : cases) {
    Write("log.txt", "old\n");
    // Kept to show that the log's mode survives the run, which a file put in its place might not
    // manage.
    const fs::file_status before = fs::status(PathOf("log.txt"));
    const ProcessResult run = Shell(c.script);
    SCOPED_TRACE(c.script);
    if (c.log.empty()) {
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(ReadBytes(PathOf("log.txt")), "old\n");
      continue;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(ReadBytes(PathOf("log.txt")), c.log);
    EXPECT_EQ(fs::status(PathOf("log.txt")).permissions(), before.permissions());
  }
}

TEST_F(CliTargetTest, AClosedDescriptorIsAWriteFailure) {
  // The redirection 7>&- makes sure that descriptor 7 is closed in the child, even if the test
  // itself was started with one open.
  const ProcessResult run = Shell("\"$0\" -d dic.txt -o /dev/fd/7 in.qem 7>&-");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardError, "qem2txt-cli: cannot write output /dev/fd/7: Bad file descriptor\n");
}

TEST_F(CliTargetTest, OutputFolderIsCreatedWithItsParents) {
  const ProcessResult run = Cli({"-d", "dic.txt", "--output-dir", "new/deeper", "in.qem"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(ReadBytes(PathOf("new/deeper/in.txt")), "xb\r\n");
  // An existing folder is used as it is.
  const ProcessResult again = Cli({"-d", "dic.txt", "--output-dir", "new/deeper/", "in.qem"});
  EXPECT_EQ(again.exitStatus, 0) << again.standardError;
}

TEST_F(CliTargetTest, ResultNeverReplacesAnInput) {
  const std::string source = "xa\n";
  fs::create_directory(PathOf("in"));
  Write("in/a.txt", source);
  Write("in/b.qem", source);
  fs::create_symlink(PathOf("in.qem"), PathOf("link.txt"));
  fs::create_directory(PathOf("out"));
  // This name in the output folder is the same file as in/b.qem, and link.txt above leads to
  // in.qem. Comparing the spelling of names would miss both.
  fs::create_hard_link(PathOf("in/b.qem"), PathOf("out/in.txt"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A result is checked against all the inputs, not just its own: in.qem would become out/in.txt,
  // which is the second input. In the last row the first input is harmless and the second is not,
  // so the refusal has to come before the first is converted.
  const Case cases[] = {
      {{"-o", "in.qem", "in.qem"}, "output in.qem would replace input in.qem"},
      {{"-o", "./in/../in.qem", "in.qem"}, "output ./in/../in.qem would replace input in.qem"},
      {{"-o", "link.txt", "in.qem"}, "output link.txt would replace input in.qem"},
      {{"--output-dir", "in", "in/a.txt"}, "output in/a.txt would replace input in/a.txt"},
      // out/in.txt is in/b.qem under another name.
      {{"--output-dir", "out", "in.qem", "in/b.qem"},
       "output out/in.txt would replace input in/b.qem"},
      {{"--output-dir", "in", "in/b.qem", "in/a.txt"},
       "output in/a.txt would replace input in/a.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-d", "dic.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Cli(args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.standardError.starts_with("qem2txt-cli: " + c.message + "\n"))
        << run.standardError;
    EXPECT_EQ(ReadBytes(PathOf("in.qem")), source);
    EXPECT_EQ(ReadBytes(PathOf("in/a.txt")), source);
    EXPECT_EQ(ReadBytes(PathOf("in/b.qem")), source);
    // This would be the result of in/b.qem in the last case, the one sign that conversion had
    // begun too early.
    EXPECT_FALSE(fs::exists(PathOf("in/b.txt"))) << "nothing converted before the refusal";
  }
}

// Two results in the output folder that are one file under two names would
// overwrite each other, the last one winning: refused before anything is
// converted, whichever way the names meet (a link to a file there, a hard
// link, a dangling link to the other name).
TEST_F(CliTargetTest, TwoResultsThatAreOneFileAreRefused) {
  // The content differs from that of a.qem, so the final check can tell the two results apart: "xb
  // xb" against "xb".
  Write("b.qem", "xa xa\n");
  struct Case {
    const char* name;
    std::function<void()> make;  // out/a.txt and out/b.txt
  };
  // In the last row out/a.txt does not exist, so there is no file whose identity could be
  // compared. The two names meet only when the link's text, relative to its own folder, is
  // followed.
  const Case cases[] = {
      {"a symbolic link to the other result",
       [&] {
         Write("out/a.txt", "old a\n");
         fs::create_symlink("a.txt", PathOf("out/b.txt"));
       }},
      {"a hard link",
       [&] {
         Write("out/a.txt", "old a\n");
         fs::create_hard_link(PathOf("out/a.txt"), PathOf("out/b.txt"));
       }},
      {"two symbolic links to one file elsewhere",
       [&] {
         Write("elsewhere.txt", "old a\n");
         fs::create_symlink(PathOf("elsewhere.txt"), PathOf("out/a.txt"));
         fs::create_symlink(PathOf("elsewhere.txt"), PathOf("out/b.txt"));
       }},
      {"a dangling link to the other, missing result",
       [&] { fs::create_symlink("a.txt", PathOf("out/b.txt")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the folder removes the links in it but not what they point to, so elsewhere.txt is
    // removed separately. Links left from the case before would make the next create_symlink
    // throw.
    fs::remove_all(PathOf("out"));
    fs::remove_all(PathOf("elsewhere.txt"));
    fs::create_directory(PathOf("out"));
    c.make();
    Write("a.qem", "xa\n");
    const ProcessResult run = Cli({"-d", "dic.txt", "--output-dir", "out", "a.qem", "b.qem"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.standardError.starts_with(
        "qem2txt-cli: outputs out/a.txt and out/b.txt are the same file\n"))
        << run.standardError;
    // Nothing converted: the file both names reach is as it was, or still missing.
    if (fs::exists(PathOf("out/a.txt"))) {
      EXPECT_EQ(ReadBytes(PathOf("out/a.txt")), "old a\n");
    } else {
      // Reached in the dangling case: the link must still be a link and not have been replaced by
      // a result.
      EXPECT_TRUE(fs::is_symlink(PathOf("out/b.txt")));
    }
  }
  // Two files of their own are written as ever.
  fs::remove_all(PathOf("out"));
  // Run in a folder that does not exist, with the same inputs as before, to show that the refusals
  // came from the links and not from the inputs.
  const ProcessResult apart = Cli({"-d", "dic.txt", "--output-dir", "out", "a.qem", "b.qem"});
  EXPECT_EQ(apart.exitStatus, 0) << apart.standardError;
  EXPECT_EQ(ReadBytes(PathOf("out/a.txt")), "xb\r\n");
  EXPECT_EQ(ReadBytes(PathOf("out/b.txt")), "xb xb\r\n");
}

TEST_F(CliTargetTest, StandardOutputOntoAnInputIsRefused) {
  // Both redirections open the file without emptying it. With a plain ">" the shell would cut the
  // input before the command starts, and there would be nothing left to protect.
  for (const std::string redirect : {">>", "1<>"}) {
    const ProcessResult run = Shell("\"$0\" -d dic.txt in.qem " + redirect + " in.qem");
    EXPECT_EQ(run.exitStatus, 2) << redirect;
    EXPECT_TRUE(
        run.standardError.starts_with("qem2txt-cli: standard output would replace input in.qem\n"))
        << run.standardError;
    EXPECT_EQ(ReadBytes(PathOf("in.qem")), "xa\n");
  }
  // The dictionary is read by the run as well, so it is guarded like an input.
  const ProcessResult dictionary = Shell("\"$0\" -d dic.txt in.qem >> dic.txt");
  EXPECT_EQ(dictionary.exitStatus, 2);
  EXPECT_EQ(ReadBytes(PathOf("dic.txt")), "a - b\r\n");
}

TEST_F(CliTargetTest, KeepGoingConvertsTheOthersAndFailsAtTheEnd) {
  Write("one.qem", "a1");
  Write("three.qem", "a3");
  // Write makes the folder too. The input two.qem is missing, and its older result must outlive
  // the failure.
  Write("out/two.txt", "older\r\n");
  // Failures stand between good inputs and at the very end, so the test sees both that three.qem
  // is still converted and that the last failure is reported.
  const ProcessResult toFolder = Cli({"-d", "dic.txt", "--keep-going", "--output-dir", "out",
                                      "one.qem", "two.qem", "three.qem", "four.qem"});
  EXPECT_EQ(toFolder.exitStatus, 1);
  EXPECT_TRUE(toFolder.standardError.starts_with("qem2txt-cli: cannot open input two.qem"))
      << toFolder.standardError;
  // The line break in front makes sure that the second failure starts a line of its own; the count
  // below then rules out further lines, such as a summary.
  EXPECT_NE(toFolder.standardError.find("\nqem2txt-cli: cannot open input four.qem"),
            std::string::npos)
      << toFolder.standardError;
  EXPECT_EQ(std::count(toFolder.standardError.begin(), toFolder.standardError.end(), '\n'), 2);
  EXPECT_EQ(ReadBytes(PathOf("out/one.txt")), "b1\r\n");
  EXPECT_EQ(ReadBytes(PathOf("out/two.txt")), "older\r\n");
  EXPECT_EQ(ReadBytes(PathOf("out/three.txt")), "b3\r\n");

  // The short form, on standard output: the result of three.qem follows that of one.qem directly,
  // with no trace of the failed input between them.
  const ProcessResult toOutput = Cli({"-d", "dic.txt", "-k", "one.qem", "two.qem", "three.qem"});
  EXPECT_EQ(toOutput.exitStatus, 1);
  EXPECT_EQ(toOutput.standardOutput, "b1\r\nb3\r\n");

  // The option does not change the status by itself; without a failure the run still ends with 0.
  const ProcessResult allGood = Cli({"-d", "dic.txt", "-k", "one.qem", "three.qem"});
  EXPECT_EQ(allGood.exitStatus, 0);
}

TEST_F(CliTargetTest, KeepGoingStillStopsWhenTheDictionaryFails) {
  // Two inputs but one line expected: the dictionary serves the whole batch, so its failure is
  // told once and not again for each input.
  const ProcessResult run = Cli({"-d", "nowhere.txt", "-k", "in.qem", "in.qem"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
      << run.standardError;
}

}  // namespace
}  // namespace qem::testing

// A save in place killed at each of its steps -- every write of the copy of
// the old content, of the journal and of the file, every flush, rename,
// truncation and removal -- by strace's fault injection, which delivers
// SIGKILL as the process enters the n-th such call. After the next start and
// close of the desktop program the dictionary is exactly the old content or
// the new one, never less, and nothing of the save is left.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/textlines.h"
#include "tests/reliability/big_dictionary.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch.h"

namespace qem::testing {
namespace {

constexpr std::size_t kLines = 25000;  // about 1 MB

std::string Strace() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// For the traced program: the leak check at its exit stops every thread
// by ptrace, which the tracer already holds, and the check itself fails.
// Its other sanitizer options stay.
std::string NoLeakCheckUnderTrace() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_leaks=0";
}

// Our own files in `folder`, for the failure messages.
std::vector<std::string> OwnFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  if (!Exists(folder)) return found;
  for (const std::string& name : FolderEntries(folder)) {
    if (name.find(".qem2txt-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// The folders of a killed save, open to every user: one for the file, and
// the state folder of the saves (XDG_STATE_HOME while they live).
struct SaveFolders {
  ScratchFolder scratch;
  const std::string folder = scratch.file("files");
  const std::string stateHome = scratch.file("state");
  const EnvironmentSetting state{"XDG_STATE_HOME", stateHome};
  SaveFolders() {
    MakeFolder(folder, 0777);
    MakeFolder(stateHome, 0777);
  }
};

// Whether strace may trace a program run with `limits` here.
bool StraceTraces(const std::string& strace, const ChildLimits& limits) {
  return RunProgram({strace, "-f", "-qq", "-o", "/dev/null", "true"}, limits).exitCode == 0;
}

struct Way {
  const char* name;
  bool lockedFolder;  // else the file has a second name
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

std::string WayName(const ::testing::TestParamInfo<Way>& way) { return way.param.name; }

class KilledSave : public ::testing::TestWithParam<Way> {};

TEST_P(KilledSave, AtEveryStepTheNextStartLeavesTheOldOrTheNewContent) {
  const Way& way = GetParam();
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (way.lockedFolder && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  const SaveFolders folders;
  const std::string& folder = folders.folder;
  const std::string& stateHome = folders.stateHome;
  ChildLimits limits;
  limits.unprivileged = way.lockedFolder;
  if (!StraceTraces(strace, limits)) GTEST_SKIP() << "strace cannot trace here";
  const std::string dic = folder + "/dic.txt";
  const std::string oldContent = JoinLines(BigDictionary(0, kLines));
  const std::string newContent = JoinLines(BigDictionary(1, kLines));

  struct Fault {
    const char* call;
    int mostTimes;
  };
  const Fault faults[] = {{"pwrite64", 6},  {"write", 4},     {"fsync", 5},
                          {"renameat2", 3}, {"ftruncate", 2}, {"unlink", 3}};
  std::map<std::string, int> seen;
  for (const Fault& fault : faults) {
    for (int when = 1; when <= fault.mostTimes; ++when) {
      const std::string step = std::string(fault.call) + " #" + std::to_string(when);
      SCOPED_TRACE(step);
      SetMode(folder, 0777);
      ::unlink((folder + "/second name").c_str());
      WriteBytes(dic, oldContent);
      if (way.lockedFolder) {
        SetMode(dic, 0666);
        SetMode(folder, 0555);
      } else {
        ASSERT_EQ(::link(dic.c_str(), (folder + "/second name").c_str()), 0);
      }
      const ChildResult killed = RunProgram(
          {strace, "-f", "-qq", "-o", "/dev/null", "-E", NoLeakCheckUnderTrace(), "-e",
           "trace=" + std::string(fault.call), "-e",
           "inject=" + std::string(fault.call) + ":signal=SIGKILL:when=" + std::to_string(when),
           QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1"},
          limits);
      if (killed.exitCode == 0) break;  // the save makes fewer such calls
      ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
      const std::string left = ReadBytes(dic);
      const bool whole = left == oldContent || left == newContent;
      ++seen[left == oldContent ? "old" : left == newContent ? "new" : "cut short"];

      const ChildResult next =
          RunProgram({QEM_DICTIONARY_WRITER, dic, "--start-and-close"}, limits);
      EXPECT_EQ(next.exitCode, 0) << next.describe();
      const std::string after = ReadBytes(dic);
      EXPECT_TRUE(after == oldContent || after == newContent)
          << "the next start left " << after.size() << " bytes";
      // A save killed after its last write but before its end had not
      // succeeded: its old content may come back too, but never unsaid.
      if (!whole) {
        EXPECT_TRUE(after == oldContent) << "a cut-short save left " << after.size() << " bytes";
      }
      if (after != left) {
        EXPECT_EQ(next.errors,
                  "A save of " + dic + " was cut short; its old content has been put back\n");
      } else {
        EXPECT_EQ(next.errors, "");
      }
      EXPECT_EQ(OwnFilesIn(folder), std::vector<std::string>{});
      EXPECT_EQ(OwnFilesIn(stateHome + "/qem2txt"), std::vector<std::string>{});
    }
  }
  SetMode(folder, 0777);
  std::cout << "[ kills    ] old " << seen["old"] << ", new " << seen["new"] << ", cut short "
            << seen["cut short"] << "\n";
  EXPECT_GT(seen["cut short"], 0);
  EXPECT_GT(seen["old"], 0);
}

// A power cut while a writable file in a locked folder is written in place:
// the temporary folder is a tmpfs, as on many systems, and comes back empty
// (unmounted and mounted again). The copy of the old content was never
// there: the next start finds it in the state folder and puts it back.
TEST(KilledSaveAndPowerCut, TheCopyOutlivesTheTemporaryFolder) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (!CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  ScratchFolder scratch;
  const std::string temporary = scratch.file("tmp");
  MakeFolder(temporary, 0777);
  auto mount = std::make_unique<TmpfsMount>(temporary, "size=16m");
  if (!mount->mounted()) GTEST_SKIP() << mount->reason();
  const std::string folder = scratch.file("files");
  MakeFolder(folder, 0777);
  const std::string stateHome = scratch.file("state");
  MakeFolder(stateHome, 0777);
  const EnvironmentSetting state("XDG_STATE_HOME", stateHome);
  const EnvironmentSetting tmpdir("TMPDIR", temporary);
  const std::string dic = folder + "/dic.txt";
  const std::string oldContent = JoinLines(BigDictionary(0, kLines));
  WriteBytes(dic, oldContent);
  SetMode(dic, 0666);
  SetMode(folder, 0555);
  ChildLimits limits;
  limits.unprivileged = true;
  // The second write is the file's own, after the one of the copy: the file
  // is emptied and the kill comes before any new byte.
  const ChildResult killed =
      RunProgram({strace, "-f", "-qq", "-o", "/dev/null", "-E", NoLeakCheckUnderTrace(), "-e",
                  "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGKILL:when=2",
                  QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1"},
                 limits);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
  ASSERT_EQ(ReadBytes(dic), "");
  // The power cut: whatever the temporary folder held is gone.
  mount.reset();
  mount = std::make_unique<TmpfsMount>(temporary, "size=16m");
  ASSERT_TRUE(mount->mounted());

  const ChildResult next = RunProgram({QEM_DICTIONARY_WRITER, dic, "--start-and-close"}, limits);
  EXPECT_EQ(next.exitCode, 0) << next.describe();
  EXPECT_TRUE(ReadBytes(dic) == oldContent)
      << "the next start left " << ReadBytes(dic).size() << " bytes";
  EXPECT_EQ(next.errors,
            "A save of " + dic + " was cut short; its old content has been put back\n");
  SetMode(folder, 0777);
}

#ifdef QEM_CLI
// The batch command writing a result with a second name in place, run by
// run, killed at the entry of its fourth write (the first is the copy of the
// old content): two runs of the new content are in the file. The next run of
// the same command puts the old content back first, says so on standard
// error in one line, and then writes the whole result.
TEST(KilledSaveOfAResult, TheNextRunSaysItPutTheOldContentBack) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  ScratchFolder scratch;
  const EnvironmentSetting state("XDG_STATE_HOME", scratch.file("state"));
  const EnvironmentSetting runs("QEM2TXT_TEST_RUN_BYTES", "4096");
  const std::string out = scratch.file("out.txt");
  std::string old;
  std::string input;
  for (int line = 0; line < 3000; ++line) {
    old += "old line " + std::to_string(line) + "\r\n";
    input += "a text line " + std::to_string(line) + "\r\n";
  }
  WriteBytes(out, old);
  ASSERT_EQ(::link(out.c_str(), scratch.file("second name").c_str()), 0);
  WriteBytes(scratch.file("in.qem"), input);
  WriteBytes(scratch.file("dic.txt"), "text - words\r\n");
  const std::vector<std::string> command = {QEM_CLI,
                                            "-j",
                                            "1",
                                            "-c",
                                            "1252",
                                            "-d",
                                            scratch.file("dic.txt"),
                                            "-o",
                                            out,
                                            scratch.file("in.qem")};
  std::vector<std::string> traced = {strace,
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-E",
                                     NoLeakCheckUnderTrace(),
                                     "-e",
                                     "trace=pwrite64",
                                     "-e",
                                     "inject=pwrite64:signal=SIGKILL:when=4"};
  traced.insert(traced.end(), command.begin(), command.end());
  const ChildResult killed = RunProgram(traced);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
  const std::string cut = ReadBytes(out);
  ASSERT_NE(cut, old);
  ASSERT_LT(cut.size(), input.size() / 2) << "not cut short";

  const ChildResult next = RunProgram(command);
  EXPECT_EQ(next.exitCode, 0) << next.describe();
  EXPECT_EQ(next.errors, "qem2txt-cli: A save of " + out +
                             " was cut short; its old content has been put back\n");
  std::string converted;
  for (int line = 0; line < 3000; ++line)
    converted += "a words line " + std::to_string(line) + "\r\n";
  EXPECT_TRUE(ReadBytes(out) == converted);
  EXPECT_TRUE(ReadBytes(scratch.file("second name")) == converted);
  EXPECT_EQ(OwnFilesIn(scratch.path()), std::vector<std::string>{});
}

// The desktop program's exit save of a dictionary with a second name, killed
// as it writes the file in place (it was emptied, its new content not yet
// written: an empty dictionary converts nothing and looks like a good one),
// then the batch command run with that dictionary. It mends the file before
// it reads it, as the desktop program does at its start; a file it cannot
// prove as the kill left it may be cut short, and the batch command then
// converts nothing and names the copy.
struct AfterTheKill {
  const char* name;
  bool changedByHand;     // an entry appended to the cut-short file
  bool savedByOtherUser;  // the killed save was another user's
};

void PrintTo(const AfterTheKill& row, std::ostream* out) { *out << row.name; }

class KilledDictionarySave : public ::testing::TestWithParam<AfterTheKill> {};

TEST_P(KilledDictionarySave, TheBatchCommandNeverConvertsWithACutShortDictionary) {
  const AfterTheKill& row = GetParam();
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  if (row.savedByOtherUser && ::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const SaveFolders folders;
  const std::string& folder = folders.folder;
  const ScratchFolder& scratch = folders.scratch;
  ChildLimits saver;
  saver.unprivileged = row.savedByOtherUser;
  if (!StraceTraces(strace, saver)) GTEST_SKIP() << "strace cannot trace here";
  const std::string dic = folder + "/dic.txt";
  const std::string oldContent = JoinLines(BigDictionary(0, kLines));
  WriteBytes(dic, oldContent);
  SetMode(dic, 0666);
  ASSERT_EQ(::link(dic.c_str(), (folder + "/second name").c_str()), 0);
  // Keys of both versions: a prefix of the new one converts it otherwise.
  const std::string input = scratch.file("in.qem");
  WriteBytes(input, "key1v0 key2v1 key24999v0\r\n");
  const std::string clean = scratch.file("old dic.txt");
  WriteBytes(clean, oldContent);
  const ChildResult expected = RunProgram({QEM_CLI, "-c", "1252", "-d", clean, input});
  ASSERT_EQ(expected.exitCode, 0) << expected.describe();
  ASSERT_NE(expected.report, ReadBytes(input));

  const ChildResult killed =
      RunProgram({strace, "-f", "-qq", "-o", "/dev/null", "-E", NoLeakCheckUnderTrace(), "-e",
                  "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGKILL:when=2",
                  QEM_DICTIONARY_WRITER, dic, std::to_string(kLines), "1"},
                 saver);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
  std::string left = ReadBytes(dic);
  ASSERT_EQ(left, "") << "not cut short";
  std::vector<std::string> copies;
  for (const std::string& name : OwnFilesIn(folder)) {
    if (name.find(".qem2txt-backup-") != std::string::npos) copies.push_back(folder + "/" + name);
  }
  ASSERT_EQ(copies.size(), 1U);
  if (row.changedByHand) {
    left += "added - by hand\r\n";
    WriteBytes(dic, left);
  }

  const ChildResult run = RunProgram({QEM_CLI, "-c", "1252", "-d", dic, input});
  if (!row.changedByHand && !row.savedByOtherUser) {
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.errors, "qem2txt-cli: A save of " + dic +
                              " was cut short; its old content has been put back\n");
    EXPECT_TRUE(ReadBytes(dic) == oldContent) << ReadBytes(dic).size() << " bytes";
    EXPECT_EQ(run.report, expected.report);
    EXPECT_EQ(OwnFilesIn(folder), std::vector<std::string>{});
    return;
  }
  // Nothing converted, the file as it was found, its old content kept whole.
  EXPECT_EQ(run.exitCode, 1) << run.describe();
  EXPECT_EQ(run.report, "");
  EXPECT_TRUE(ReadBytes(dic) == left) << ReadBytes(dic).size() << " bytes";
  std::string kept = copies[0];
  std::string notice;
  if (row.savedByOtherUser) {
    notice = dic + " may hold a save by user nobody that was cut short; that user's copy of its " +
             "old content is " + kept;
  } else {
    const std::vector<std::string> own = OwnFilesIn(folder);
    ASSERT_EQ(own.size(), 1U);
    ASSERT_NE(own[0].find(".qem2txt-old-"), std::string::npos) << own[0];
    kept = folder + "/" + own[0];
    notice = dic + " has changed since a save of it was cut short and is left as it is; its " +
             "old content is kept in " + kept;
  }
  EXPECT_EQ(run.errors, "qem2txt-cli: " + notice + "\nqem2txt-cli: cannot load dictionary " + dic +
                            ": it may hold a save that was cut short; its old content is kept "
                            "in " +
                            kept + "\n");
  EXPECT_TRUE(ReadBytes(kept) == oldContent) << ReadBytes(kept).size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(ThenTheBatchCommand, KilledDictionarySave,
                         ::testing::Values(AfterTheKill{"AsTheKillLeftIt", false, false},
                                           AfterTheKill{"ChangedByHandSince", true, false},
                                           AfterTheKill{"SavedByAnotherUser", false, true}),
                         [](const ::testing::TestParamInfo<AfterTheKill>& row) {
                           return std::string(row.param.name);
                         });
#endif

INSTANTIATE_TEST_SUITE_P(InPlace, KilledSave,
                         ::testing::Values(Way{"ForASecondName", false},
                                           Way{"InALockedFolder", true}),
                         WayName);

}  // namespace
}  // namespace qem::testing

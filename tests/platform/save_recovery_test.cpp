// Recovery after a save in place was cut short: the old content goes back
// only when the file is exactly as the killed save left it, from a copy of
// this user's that is complete; everything else is kept and reported.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/recovery_notices.h"
#include "platform/update_lock.h"
#include "tests/platform/files_fixture.h"

namespace qem {
namespace {

const std::string kOld = "a - b\r\nc - d\r\ne - f\r\n";

class SaveRecoveryTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    TakeRecoveryNotices();
  }

  // A file written in place (it has a second name), its old content kOld.
  void prepareLinked(const std::string& name = "dic.txt") {
    put(path(name), kOld);
    ASSERT_EQ(::link(path(name).c_str(), path("second name").c_str()), 0);
  }

  // A save of `pieces` into `target` by a child that is killed by SIGKILL
  // after the last piece went out (or, with `stop`, stopped there and left
  // running: the returned pid, to be killed by the test). As an ordinary
  // user when `ordinary` and the tests run as root.
  pid_t killedSave(const std::string& target, const std::vector<std::string>& pieces,
                   bool ordinary = false, bool stop = false) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (ordinary && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        ::_exit(3);
      }
      try {
        FileReplacement save(target);
        for (const std::string& piece : pieces) save.write(piece);
        ::kill(::getpid(), stop ? SIGSTOP : SIGKILL);
        ::pause();
      } catch (...) {
      }
      ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, stop ? WUNTRACED : 0);
    EXPECT_TRUE(stop ? WIFSTOPPED(status) : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the save failed before its kill: " << status;
    return child;
  }

  // Our own files beside the files and in the state folder.
  std::vector<std::string> ownFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : entries()) {
      if (name.find(".qem2txt-") != std::string::npos) found.push_back(name);
    }
    for (const std::string& name : stateEntries()) found.push_back("state/" + name);
    return found;
  }

  // The kept copy named in a notice ("... kept in NAME").
  static std::string keptIn(const std::string& notice) {
    const std::string marker = "kept in ";
    const std::size_t at = notice.rfind(marker);
    return at == std::string::npos ? std::string() : notice.substr(at + marker.size());
  }

  static std::string restored(const std::string& name) {
    return "A save of " + name + " was cut short; its old content has been put back";
  }
};

// Killed at any point of the new content -- before its first byte, within a
// piece, after the last -- the file goes back to the old content, the same
// file, and the user is told; nothing of the save is left.
TEST_F(SaveRecoveryTest, ACutShortSaveIsUndoneAndSaid) {
  const std::vector<std::vector<std::string>> cuts = {
      {}, {"x - y\r\n"}, {"x - y\r\n", "c -"}, {std::string(10000, 'n'), "z"}};
  for (const auto& pieces : cuts) {
    SCOPED_TRACE(pieces.size());
    prepareLinked();
    const struct stat before = infoOf(path("dic.txt"));
    killedSave(path("dic.txt"), pieces);
    RestoreAbandonedSave(path("dic.txt"));
    EXPECT_EQ(get(path("dic.txt")), kOld);
    EXPECT_EQ(get(path("second name")), kOld);
    EXPECT_EQ(infoOf(path("dic.txt")).st_ino, before.st_ino);
    EXPECT_EQ(TakeRecoveryNotices(), std::vector<std::string>{restored(path("dic.txt"))});
    // The journal alone may stay until the next save's clean-up.
    WriteWholeFile(path("dic.txt"), kOld);
    EXPECT_EQ(ownFiles(), std::vector<std::string>{});
    ::unlink(path("second name").c_str());
  }
}

// After the kill, the user mends the file by hand; or another program
// writes it. Recovery then leaves the file as it is, keeps the old content
// under a name no save removes, and says where.
TEST_F(SaveRecoveryTest, AFileChangedSinceTheKillIsLeftAndTheCopyKept) {
  struct Repair {
    const char* name;
    void (*apply)(const std::string& file);
  };
  const Repair repairs[] = {
      {"appended to", [](const std::string& file) { put(file, get(file) + "g - h\r\n"); }},
      {"rewritten in place",
       [](const std::string& file) {
         std::FILE* f = std::fopen(file.c_str(), "r+");
         std::fputs("mended by hand\r\n", f);
         std::fclose(f);
       }},
      {"emptied and refilled", [](const std::string& file) { put(file, "x - y\r\nc - e\r\n"); }},
  };
  for (const Repair& repair : repairs) {
    SCOPED_TRACE(repair.name);
    prepareLinked();
    killedSave(path("dic.txt"), {"x - y\r\n", "c -"});
    repair.apply(path("dic.txt"));
    const std::string mended = get(path("dic.txt"));
    RestoreAbandonedSave(path("dic.txt"));
    EXPECT_EQ(get(path("dic.txt")), mended);
    const std::vector<RecoveryNotice> outcomes = TakeRecoveryOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    const std::vector<std::string> notices = {outcomes[0].text};
    const std::string kept = keptIn(notices[0]);
    EXPECT_EQ(outcomes[0].keptCopy, kept);  // the file is in doubt, its old content there
    EXPECT_EQ(notices[0], path("dic.txt") +
                              " has changed since a save of it was cut short and is left as it "
                              "is; its old content is kept in " +
                              kept);
    EXPECT_EQ(get(kept), kOld);
    EXPECT_EQ(kept.substr(0, path("dic.txt.qem2txt-old-").size()), path("dic.txt.qem2txt-old-"));
    // Said once: the kept copy is the user's now, and no later run acts on it.
    RestoreAbandonedSave(path("dic.txt"));
    WriteWholeFile(path("dic.txt"), "saved later\r\n");
    EXPECT_EQ(TakeRecoveryNotices(), std::vector<std::string>{});
    EXPECT_EQ(get(kept), kOld);
    ::unlink(kept.c_str());
    ::unlink(path("second name").c_str());
    EXPECT_EQ(ownFiles(), std::vector<std::string>{});
  }
}

// Mended by hand to exactly the old content: nothing to put back, nothing
// lost by dropping the copy.
TEST_F(SaveRecoveryTest, AFileMendedToItsOldContentDropsTheCopySilently) {
  prepareLinked();
  killedSave(path("dic.txt"), {"x - y\r\n"});
  put(path("dic.txt"), kOld);
  RestoreAbandonedSave(path("dic.txt"));
  EXPECT_EQ(get(path("dic.txt")), kOld);
  EXPECT_EQ(TakeRecoveryNotices(), std::vector<std::string>{});
  WriteWholeFile(path("dic.txt"), kOld);
  EXPECT_EQ(ownFiles(), std::vector<std::string>{});
}

// A save still at work (its process stopped, not gone) is never undone.
TEST_F(SaveRecoveryTest, ASaveStillAtWorkIsLeftAlone) {
  prepareLinked();
  const pid_t atWork = killedSave(path("dic.txt"), {"x - y\r\n"}, false, true);
  RestoreAbandonedSave(path("dic.txt"));
  const std::string shown = get(path("dic.txt"));
  ::kill(atWork, SIGKILL);
  ::waitpid(atWork, nullptr, 0);
  EXPECT_EQ(shown, "x - y\r\n");
  EXPECT_EQ(TakeRecoveryNotices(), std::vector<std::string>{});
  RestoreAbandonedSave(path("dic.txt"));  // now it is abandoned
  EXPECT_EQ(get(path("dic.txt")), kOld);
}

// A writable file in a folder that takes no new file: the copy is in the
// user's state folder, private, and found there whatever TMPDIR says in the
// next run.
TEST_F(SaveRecoveryTest, TheCopyOfAFileInALockedFolderIsInTheStateFolder) {
  put(path("dic.txt"), kOld);
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  killedSave(path("dic.txt"), {"x - y\r\n"}, true);
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
  const std::vector<std::string> state = stateEntries();
  ASSERT_EQ(state.size(), 2u);  // the copy and its journal
  for (const std::string& name : state) {
    EXPECT_EQ(modeOf(stateFolder() + "/" + name) & 07777, 0600u) << name;
  }
  EXPECT_EQ(modeOf(stateFolder()) & 07777, 0700u);
  ::setenv("TMPDIR", dir_.c_str(), 1);  // another temporary folder this run
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(messageAsOrdinaryUser([&] {
              RestoreAbandonedSave(path("dic.txt"));
              const auto notices = TakeRecoveryNotices();
              if (notices != std::vector<std::string>{restored(path("dic.txt"))}) {
                throw Error(ErrorKind::Other, notices.empty() ? "(no notice)" : notices[0]);
              }
            }),
            "(no error)");
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(get(path("dic.txt")), kOld);
}

// The half-written file was saved for good by a run that did not see the
// copy (another state folder); a later run that sees the copy again finds
// the file changed and leaves it, with the entries added meanwhile.
TEST_F(SaveRecoveryTest, AStaleCopyNeverGoesBackOverNewerContent) {
  prepareLinked();
  killedSave(path("dic.txt"), {"x - y\r\n"});
  const std::string ownState = std::getenv("XDG_STATE_HOME");
  const std::string elsewhere = dir_ + "-state2";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  // The copy beside the file is seen by every run; one in a state folder is
  // not, so the case moves the copy there as a locked folder would have.
  ::mkdir(stateFolder().c_str(), 0700);
  for (const std::string& name : entries()) {
    if (name.find(".qem2txt-") != std::string::npos) {
      ASSERT_EQ(::rename(path(name).c_str(), (stateFolder() + "/" + name).c_str()), 0);
    }
  }
  ::setenv("XDG_STATE_HOME", elsewhere.c_str(), 1);
  RestoreAbandonedSave(path("dic.txt"));
  WriteWholeFile(path("dic.txt"), "x - y\r\nadded - meanwhile\r\n");
  EXPECT_EQ(TakeRecoveryNotices(), std::vector<std::string>{});
  ::setenv("XDG_STATE_HOME", ownState.c_str(), 1);
  RestoreAbandonedSave(path("dic.txt"));
  EXPECT_EQ(get(path("dic.txt")), "x - y\r\nadded - meanwhile\r\n");
  const std::vector<std::string> notices = TakeRecoveryNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(get(keptIn(notices[0])), kOld);
  std::system(("rm -rf '" + elsewhere + "'").c_str());
}

// A shared file (mode 666 in a folder everybody may write) whose save by
// another user was cut short: that user's copy and journal are complete and
// valid, but not ours, so they are never read or acted on, and the user is
// told. A copy planted in the shared temporary folder under our name is
// never even looked at.
TEST_F(SaveRecoveryTest, AnotherUsersFilesAreNeverActedOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
  prepareLinked();
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  killedSave(path("dic.txt"), {"x"}, true);
  std::string theirs;
  for (const std::string& name : entries()) {
    if (name.find(".qem2txt-backup-") != std::string::npos) theirs = path(name);
  }
  ASSERT_FALSE(theirs.empty());
  const struct stat info = infoOf(path("dic.txt"));
  const std::string planted = tmp_ + "/.dic.txt.qem2txt-backup-" + std::to_string(info.st_dev) +
                              "-" + std::to_string(info.st_ino) + "-999999-AbCdEfGh";
  put(planted, "evil - X\r\n");
  ASSERT_EQ(::chown(planted.c_str(), kNobody, kNobody), 0);
  const std::vector<std::string> before = entries();

  RestoreAbandonedSave(path("dic.txt"));
  WriteWholeFile(path("dic.txt"), "ours - now\r\n");

  EXPECT_EQ(get(path("dic.txt")), "ours - now\r\n");
  EXPECT_EQ(TakeRecoveryNotices(),
            std::vector<std::string>{path("dic.txt") +
                                     " may hold a save by user nobody that was cut short; that "
                                     "user's copy of its old content is " +
                                     theirs});
  EXPECT_EQ(get(theirs), kOld);
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(get(planted), "evil - X\r\n");
}

// Another user who may read the folder cannot keep this user's exit save
// waiting: the lock is a file only this user can open.
TEST_F(SaveRecoveryTest, AnotherUserCannotHoldTheUpdateLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
  put(path("dic.txt"), kOld);
  ::chmod(dir_.c_str(), 0755);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    // All another user can take: the folder, and the file read-only.
    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    const int file = ::open(path("dic.txt").c_str(), O_RDONLY);
    ::flock(folder, LOCK_EX);
    ::flock(file, LOCK_EX);
    const char byte = 'x';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const bool held = FileUpdateLock(path("dic.txt"), std::chrono::milliseconds(200)).held();
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(held);
  EXPECT_EQ(modeOf(stateFolder()) & 07777, 0700u);
  EXPECT_EQ(stateEntries(), std::vector<std::string>{});  // the lock file goes with the lock
}

}  // namespace
}  // namespace qem

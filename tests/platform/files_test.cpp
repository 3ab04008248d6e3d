// Reading whole files and replacing files without ever losing the old one.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/platform/error_of.h"
#include "tests/platform/files_fixture.h"

namespace qem {
namespace {

TEST_F(FilesTest, ReadsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);  // NULs and high bytes
  put(path("a.bin"), bytes);
  EXPECT_EQ(get(path("a.bin")), bytes);
  put(path("empty"), "");
  EXPECT_EQ(get(path("empty")), "");
}

TEST_F(FilesTest, OpenFailuresNameTheFileAsPassed) {
  const std::string missing = path("missing.qem");
  EXPECT_EQ(messageOf([&] { ReadWholeFile(missing); }), "Cannot open file " + missing);
  EXPECT_EQ(messageOf([&] { ReadWholeFile(dir_); }), "Cannot open file " + dir_);
  EXPECT_EQ(messageOf([&] { InputFile file(dir_ + "/"); }), "Cannot open file " + dir_ + "/");
  EXPECT_EQ(messageOf([] { ReadWholeFile(""); }), "Cannot open file ");
}

// The window shows the message alone; the system's words come as the
// reason, and the kind says which step failed.
TEST_F(FilesTest, FailuresCarryTheSystemsReasonAndTheirKind) {
  auto reasonOf = [](auto action) -> std::string {
    const std::optional<Error> error = ErrorOf(action);
    return error ? error->reason() : "(no error)";
  };
  auto kindOf = [](auto action) {
    const std::optional<Error> error = ErrorOf(action);
    return error ? error->kind() : ErrorKind::Other;
  };
  put(path("plain"), "not a folder");
  struct Case {
    std::string fileName;
    bool read;
    const char* reason;
  };
  const Case cases[] = {
      {path("missing.qem"), true, "No such file or directory"},
      {dir_, true, "Is a directory"},
      {path("no-such-folder/out.txt"), false, "No such file or directory"},
      {path("plain/out.txt"), false, "Not a directory"},
      {dir_, false, "Is a directory"},
  };
  for (const Case& c : cases) {
    auto read = [&] { ReadWholeFile(c.fileName); };
    auto write = [&] { WriteWholeFile(c.fileName, "x"); };
    EXPECT_EQ(c.read ? reasonOf(read) : reasonOf(write), c.reason) << c.fileName;
    EXPECT_EQ(c.read ? kindOf(read) : kindOf(write), c.read ? ErrorKind::Open : ErrorKind::Create)
        << c.fileName;
  }
  if (::access("/dev/full", W_OK) == 0) {
    auto full = [] { WriteWholeFile("/dev/full", "abc"); };
    EXPECT_EQ(reasonOf(full), "No space left on device");
    EXPECT_EQ(kindOf(full), ErrorKind::Write);
  }
  EXPECT_EQ(Error(ErrorKind::Write, "Stream write error").reason(), "");
}

TEST_F(FilesTest, CreatesANewFileWithTheUsualMode) {
  const mode_t mask = ::umask(022);
  WriteWholeFile(path("new.txt"), "abc\r\n");
  ::umask(mask);
  EXPECT_EQ(get(path("new.txt")), "abc\r\n");
  EXPECT_EQ(modeOf(path("new.txt")) & 07777, 0644u);
  EXPECT_EQ(entries(), std::vector<std::string>{"new.txt"});
  WriteWholeFile(path("empty.txt"), "");
  EXPECT_EQ(get(path("empty.txt")), "");
}

TEST_F(FilesTest, ReplacesAFileKeepingItsMode) {
  put(path("dic.txt"), "a much longer old content\r\n");
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0640), 0);
  WriteWholeFile(path("dic.txt"), "new");
  EXPECT_EQ(get(path("dic.txt")), "new");
  EXPECT_EQ(modeOf(path("dic.txt")) & 07777, 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
}

TEST_F(FilesTest, ASymbolicLinkStaysAndItsFileIsReplaced) {
  put(path("real.txt"), "old");
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  WriteWholeFile(path("link.txt"), "new");
  EXPECT_TRUE(S_ISLNK(modeOf(path("link.txt"))));
  EXPECT_EQ(get(path("real.txt")), "new");

  ASSERT_EQ(::symlink("later.txt", path("dangling.txt").c_str()), 0);
  WriteWholeFile(path("dangling.txt"), "created");
  EXPECT_TRUE(S_ISLNK(modeOf(path("dangling.txt"))));
  EXPECT_EQ(get(path("later.txt")), "created");
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"dangling.txt", "later.txt", "link.txt", "real.txt"}));
}

TEST_F(FilesTest, CreationFailures) {
  ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
  const std::string cases[] = {path("folder"), path("no-such-folder/out.txt"), path("folder/"),
                               path("plain/out.txt"), ""};
  put(path("plain"), "not a folder");
  for (const std::string& name : cases) {
    EXPECT_EQ(messageOf([&] { WriteWholeFile(name, "x"); }), "Cannot create file " + name);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(get(path("plain")), "not a folder");
}

// The file is the user's to write even where its folder takes no new file:
// it is written in place, with the backup in the user's state folder
// meanwhile (never in the temporary folder, which others share and which
// may not outlive a power cut).
TEST_F(FilesTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  put(path("dic.txt"), "old");
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(messageAsOrdinaryUser([&] { WriteWholeFile(path("dic.txt"), "new, and longer"); }),
            "(no error)");
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(get(path("dic.txt")), "new, and longer");
  EXPECT_EQ(modeOf(path("dic.txt")) & 07777, 0666u);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
  EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
  EXPECT_EQ(stateEntries(), std::vector<std::string>{});
  EXPECT_EQ(modeOf(stateFolder()) & 07777, 0700u);
}

TEST_F(FilesTest, AReadOnlyFileIsNotReplaced) {
  put(path("kept.txt"), "old");
  ASSERT_EQ(::chmod(path("kept.txt").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // the folder would allow a rename
  EXPECT_EQ(messageAsOrdinaryUser([&] { WriteWholeFile(path("kept.txt"), "new"); }),
            "Cannot create file " + path("kept.txt"));
  EXPECT_EQ(get(path("kept.txt")), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
}

TEST_F(FilesTest, DeviceFullIsAStreamWriteError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(messageOf([] { WriteWholeFile("/dev/full", "abc"); }), "Stream write error");
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
}

// A file size limit makes the system refuse the write part-way, as a full
// disk does, and works for every user. Replaced by a new file or written in
// place (a file with a second name), the old content stays or comes back
// byte for byte, and nothing is left beside it or in the temporary folder.
TEST_F(FilesTest, FailedWriteLeavesTheOldFileByteForByte) {
  const std::string old = "key - value\r\nother - entry\r\n";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 4096) GTEST_SKIP() << "limit too low";
  for (const bool inPlace : {false, true}) {
    put(path("dic.txt"), old);
    if (inPlace) {
      ASSERT_EQ(::link(path("dic.txt").c_str(), path("second.txt").c_str()), 0);
    }
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        messageOf([&] { WriteWholeFile(path("dic.txt"), std::string(100000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, "Stream write error") << inPlace;
    EXPECT_EQ(get(path("dic.txt")), old) << inPlace;
    const std::vector<std::string> names = inPlace
                                               ? std::vector<std::string>{"dic.txt", "second.txt"}
                                               : std::vector<std::string>{"dic.txt"};
    EXPECT_EQ(entries(), names);
    if (inPlace) {
      EXPECT_EQ(get(path("second.txt")), old);
    }
    EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
  }
}

// The id of a process that has certainly ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A save killed part-way leaves its temporary file, or a journal whose copy
// is gone; the next save removes them, but only names that are provably ours
// and abandoned: never a user's own file, nor the file of a save still at
// work, nor another user's, nor a copy of the old content (that is for
// recovery alone), nor anything in the shared temporary folder.
TEST_F(FilesTest, ASaveRemovesOnlyItsOwnAbandonedFiles) {
  put(path("dic.txt"), "old");
  const std::string gone = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  const struct stat info = infoOf(path("dic.txt"));
  const std::string identity = std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
  std::vector<std::string> kept = {
      // A user's own files, whatever they look like.
      ".dic.txt.backup", ".dic.txt.2023v1", ".dic.txt.Ab12Cd", "dic.txt.bak", "dic.txt~",
      // Our marker, but not the rest of our name.
      ".dic.txt.qem2txt-tmp-" + gone + "-abcdefg", ".dic.txt.qem2txt-tmp-" + gone + "-abcdefghi",
      ".dic.txt.qem2txt-tmp-x" + gone + "-abcdefgh", ".dic.txt.qem2txt-tmp--abcdefgh",
      "dic.txt.qem2txt-tmp-" + gone + "-abcdefgh", ".other.txt.qem2txt-tmp-" + gone + "-abcdefgh",
      // Ours, but the process that made it is still running.
      ".dic.txt.qem2txt-tmp-" + alive + "-abcdefgh",
      ".dic.txt.qem2txt-backup-" + identity + "-" + alive + "-abcdefgh",
      // A copy of the old content without its journal (an older version's,
      // say): maybe the only one, so never removed.
      ".dic.txt.qem2txt-backup-" + identity + "-" + gone + "-Zz99yX00",
      // Ours and its maker gone, yet locked by a save at work.
      ".dic.txt.qem2txt-tmp-" + gone + "-locked00"};
  for (const std::string& name : kept) put(path(name), "not to be removed");
  const std::vector<std::string> abandoned = {
      ".dic.txt.qem2txt-tmp-" + gone + "-Ab12Cd34",
      ".dic.txt.qem2txt-journal-" + identity + "-" + gone + "-Yy88xW11"};
  for (const std::string& name : abandoned) put(path(name), "left by a killed save");
  // Another user's leftover beside the file is that user's to deal with.
  const std::string othersOwn = ".dic.txt.qem2txt-tmp-" + gone + "-nobody00";
  if (::geteuid() == 0) {
    put(path(othersOwn), "another user's");
    ASSERT_EQ(::chown(path(othersOwn).c_str(), kNobody, kNobody), 0);
  }
  // In the shared temporary folder, where an older version kept its copies:
  // nothing there is ever read or removed.
  const std::vector<std::string> inTemporary = {
      ".dic.txt.qem2txt-backup-" + identity + "-" + gone + "-tmpAbCd1",
      ".dic.txt.qem2txt-backup-1-2-" + gone + "-tmpAbCd2",
      ".dic.txt.qem2txt-tmp-" + gone + "-tmpAbCd3"};
  for (const std::string& name : inTemporary) put(tmp_ + "/" + name, "old");
  // In the state folder: a temporary file of a killed save of this file.
  ASSERT_EQ(::mkdir(stateFolder().c_str(), 0700), 0);
  put(stateFolder() + "/.dic.txt.qem2txt-tmp-" + gone + "-stAbCd12", "half a copy");
  const int atWork =
      ::open(path(".dic.txt.qem2txt-tmp-" + gone + "-locked00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(atWork, 0);
  ASSERT_EQ(::flock(atWork, LOCK_EX), 0);

  WriteWholeFile(path("dic.txt"), "new");
  ::close(atWork);

  std::vector<std::string> expected = kept;
  expected.push_back("dic.txt");
  if (::geteuid() == 0) expected.push_back(othersOwn);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  std::vector<std::string> temporary = inTemporary;
  std::sort(temporary.begin(), temporary.end());
  EXPECT_EQ(temporaryEntries(), temporary);
  EXPECT_EQ(stateEntries(), std::vector<std::string>{});
  EXPECT_EQ(get(path("dic.txt")), "new");
}

TEST_F(FilesTest, AFifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadWholeFile(path("pipe")); });
  WriteWholeFile(path("pipe"), "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(modeOf(path("pipe"))));
}

TEST_F(FilesTest, InputFileReadsInPieces) {
  put(path("a.txt"), "0123456789");
  InputFile file(path("a.txt"));
  char buffer[4];
  std::string got;
  while (std::size_t n = file.read(buffer, sizeof buffer)) got.append(buffer, n);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
}

// A regular file tells its size when opened; a pipe or a device does not.
TEST_F(FilesTest, InputFileSizeHint) {
  put(path("a.txt"), "0123456789");
  put(path("empty"), "");
  EXPECT_EQ(InputFile(path("a.txt")).sizeHint(), 10u);
  EXPECT_EQ(InputFile(path("empty")).sizeHint(), 0u);
  EXPECT_EQ(InputFile("/dev/zero").sizeHint(), 0u);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::thread writer([&] { WriteWholeFile(path("pipe"), "x"); });
  InputFile pipe(path("pipe"));
  EXPECT_EQ(pipe.sizeHint(), 0u);
  char byte = 0;
  EXPECT_EQ(pipe.read(&byte, 1), 1u);
  writer.join();
}

}  // namespace
}  // namespace qem
#endif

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

namespace qem {
namespace {

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qem-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static void put(const std::string& fileName, const std::string& bytes) {
    std::ofstream(fileName, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& fileName) { return ReadWholeFile(fileName); }
  static mode_t modeOf(const std::string& fileName) {
    struct stat info {};
    EXPECT_EQ(::lstat(fileName.c_str(), &info), 0) << fileName;
    return info.st_mode;
  }

  // The names in the folder, so that no temporary file may hide.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir_.c_str());
    while (dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The message of the qem::Error that `action` throws.
  template <typename Action>
  static std::string messageOf(Action action) {
    try {
      action();
    } catch (const Error& error) {
      return error.what();
    }
    return "(no error)";
  }

  // The message of `action` run with the rights of an ordinary user, so that
  // permissions count even when the tests run as root (in a child process
  // that gives up root for good).
  template <typename Action>
  std::string messageAsOrdinaryUser(Action action) {
    if (::geteuid() != 0) return messageOf(action);
    ::chmod(dir_.c_str(), (modeOf(dir_) & 07777) | 0011);  // let the user reach the files
    int channel[2];
    if (::pipe(channel) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      const uid_t nobody = 65534;
      std::string message = "(cannot drop root)";
      if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
        try {
          message = messageOf(action);
        } catch (...) {  // the child must never return into the test runner
          message = "(unexpected exception)";
        }
      }
      const ssize_t written = ::write(channel[1], message.data(), message.size());
      ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
      message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
  }

  std::string dir_;
};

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

// The window shows the message alone; the system's words come as the reason.
TEST_F(FilesTest, FailuresCarryTheSystemsReason) {
  auto reasonOf = [](auto action) -> std::string {
    try {
      action();
    } catch (const Error& error) {
      return error.reason();
    }
    return "(no error)";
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
    EXPECT_EQ(c.read ? reasonOf([&] { ReadWholeFile(c.fileName); })
                     : reasonOf([&] { WriteWholeFile(c.fileName, "x"); }),
              c.reason)
        << c.fileName;
  }
  if (::access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(reasonOf([] { WriteWholeFile("/dev/full", "abc"); }), "No space left on device");
  }
  EXPECT_EQ(Error("Stream write error").reason(), "");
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

TEST_F(FilesTest, UnwritableFolderKeepsTheOldFile) {
  put(path("dic.txt"), "old");
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0666), 0);  // the file itself is writable
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(messageAsOrdinaryUser([&] { WriteWholeFile(path("dic.txt"), "new"); }),
            "Cannot create file " + path("dic.txt"));
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(get(path("dic.txt")), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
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
// disk does, and works for every user.
TEST_F(FilesTest, FailedWriteLeavesTheOldFileByteForByte) {
  const std::string old = "key - value\r\nother - entry\r\n";
  put(path("dic.txt"), old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 4096) GTEST_SKIP() << "limit too low";
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message =
      messageOf([&] { WriteWholeFile(path("dic.txt"), std::string(100000, 'x')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(get(path("dic.txt")), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
}

// A save killed part-way leaves its temporary file; the next save removes it,
// but never the file of a save still at work, nor any other name.
TEST_F(FilesTest, ASaveRemovesTemporaryFilesThatKilledSavesLeft) {
  put(path("dic.txt"), "old");
  const std::vector<std::string> kept = {".dic.txt.bak",      ".dic.txt.Ab12C", ".dic.txt.Ab12Cde",
                                         ".other.txt.Ab12Cd", "dic.txt.Ab12Cd", ".dic.txt.Ab-2Cd"};
  for (const std::string& name : kept) put(path(name), "not ours");
  put(path(".dic.txt.Ab12Cd"), "left by a killed save");
  put(path(".dic.txt.Zz99yX"), "a save at work");
  const int atWork = ::open(path(".dic.txt.Zz99yX").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(atWork, 0);
  ASSERT_EQ(::flock(atWork, LOCK_EX), 0);

  WriteWholeFile(path("dic.txt"), "new");
  ::close(atWork);

  std::vector<std::string> expected = kept;
  expected.push_back(".dic.txt.Zz99yX");
  expected.push_back("dic.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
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

#pragma once
// A scratch folder for the file tests, with a temporary folder and a state
// folder of its own (TMPDIR and XDG_STATE_HOME point there while a test
// runs, so that what a save leaves there is seen), and a way to run a piece
// of work as an ordinary user.

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/platform/error_of.h"

namespace qem {

class FilesTest : public testing::Test {
 protected:
  // Not root's own: the user an unprivileged child runs as, and a group of
  // nobody's that such a child may be made a member of.
  static constexpr uid_t kNobody = 65534;
  static constexpr gid_t kTeamGroup = 4242;

  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr) savedTmpdir_ = tmp;
    if (const char* state = std::getenv("XDG_STATE_HOME")) savedStateHome_ = state;
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qem-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    tmp_ = pattern + "-tmp";
    ASSERT_EQ(::mkdir(tmp_.c_str(), 0700), 0);
    ::chmod(tmp_.c_str(), 0777);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    // Whoever saves first (maybe an ordinary user's child) makes its
    // qem2txt folder there.
    stateHome_ = pattern + "-state";
    ASSERT_EQ(::mkdir(stateHome_.c_str(), 0700), 0);
    ::chmod(stateHome_.c_str(), 0777);
    ::setenv("XDG_STATE_HOME", stateHome_.c_str(), 1);
  }
  void TearDown() override {
    if (savedTmpdir_) {
      ::setenv("TMPDIR", savedTmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    if (savedStateHome_) {
      ::setenv("XDG_STATE_HOME", savedStateHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    ::chmod(dir_.c_str(), 0700);
    std::system(("rm -rf '" + dir_ + "' '" + tmp_ + "' '" + stateHome_ + "'").c_str());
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
  static struct stat infoOf(const std::string& fileName) {
    struct stat info {};
    EXPECT_EQ(::lstat(fileName.c_str(), &info), 0) << fileName;
    return info;
  }

  // The names in a folder (the test's own by default), so that no temporary
  // file may hide.
  std::vector<std::string> entries(const std::string& folder = {}) const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? dir_.c_str() : folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> temporaryEntries() const { return entries(tmp_); }
  // The program's own state folder ("" until a save made it).
  std::string stateFolder() const { return stateHome_ + "/qem2txt"; }
  std::vector<std::string> stateEntries() const {
    struct stat info {};
    if (::stat(stateFolder().c_str(), &info) != 0) return {};
    return entries(stateFolder());
  }

  // The message of the qem::Error that `action` throws.
  template <typename Action>
  static std::string messageOf(Action action) {
    const std::optional<Error> error = ErrorOf(action);
    return error ? error->what() : "(no error)";
  }

  // The message of `action` run with the rights of an ordinary user, so that
  // permissions count even when the tests run as root (in a child process
  // that gives up root for good: nobody, a member of kTeamGroup when asked).
  template <typename Action>
  std::string messageAsOrdinaryUser(Action action, bool inTeamGroup = false) {
    if (::geteuid() != 0) return messageOf(action);
    ::chmod(dir_.c_str(), (modeOf(dir_) & 07777) | 0011);  // let the user reach the files
    int channel[2];
    if (::pipe(channel) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      std::string message = "(cannot drop root)";
      const gid_t groups[] = {kTeamGroup};
      if (::setgroups(inTeamGroup ? 1 : 0, groups) == 0 && ::setgid(kNobody) == 0 &&
          ::setuid(kNobody) == 0) {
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
  std::string tmp_;
  std::string stateHome_;
  std::optional<std::string> savedTmpdir_;
  std::optional<std::string> savedStateHome_;
};

}  // namespace qem

// The exit save of "dic.txt" never merges and writes without the update
// lock: one that another instance keeps past the patience is given up, the
// file left as it is, and the user told.

#include "core/dictionary_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/update_lock.h"

namespace qem {
namespace {

namespace fs = std::filesystem;

TEST(DictionaryFileTest, TheExitSaveNeverMergesWithoutTheLock) {
  // A folder of this test's own, new: the temporary folder is shared.
  const fs::path folder =
      fs::temp_directory_path() /
      ("qem-dictionary-file-lock-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  ASSERT_TRUE(fs::create_directory(folder));
  fs::create_directories(folder / "state");
#ifndef _WIN32
  // The lock lives in the user's state folder: this test's own.
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const std::string savedStateHome = stateHome != nullptr ? stateHome : "";
  ::setenv("XDG_STATE_HOME", (folder / "state").string().c_str(), 1);
#endif
  const std::string dic = (folder / "dic.txt").string();
  std::ofstream(dic, std::ios::binary) << "a - b\r\n";
  const auto codePage = MakeCodePage("1252");
  DictionaryFile file(dic, *codePage);
  LineList list;
  file.load(list);
  list.push_back("n - 1");
  file.changes().added("n - 1");
  file.setLockPatience(std::chrono::milliseconds(100));

  std::atomic<bool> held{false};
  std::atomic<bool> done{false};
  std::thread other([&] {
    const FileUpdateLock lock(dic);
    held = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string message;
  ErrorKind kind = ErrorKind::Other;
  try {
    file.saveAtExit(list);
  } catch (const Error& error) {
    message = error.what();
    kind = error.kind();
  }
  done = true;
  other.join();
  EXPECT_EQ(kind, ErrorKind::DictionaryBusy);
  EXPECT_EQ(message, "Dictionary not saved: another instance keeps " + dic + " locked");
  EXPECT_EQ(ReadWholeFile(dic), "a - b\r\n");

  file.saveAtExit(list);  // the lock free again
  EXPECT_EQ(ReadWholeFile(dic), "a - b\r\nn - 1\r\n");
#ifndef _WIN32
  if (savedStateHome.empty()) {
    ::unsetenv("XDG_STATE_HOME");
  } else {
    ::setenv("XDG_STATE_HOME", savedStateHome.c_str(), 1);
  }
#endif
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qem

// What a file is without opening it, and the lock that serialises updates.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/file_stamp.h"
#include "platform/update_lock.h"

namespace qem {
namespace {

namespace fs = std::filesystem;

// Checks that StampOf describes a file by kind, size and time, so that two stamps compare equal
// while the file is untouched and differ once it changes, and that FileUpdateLock admits one
// holder at a time. Each test works in a folder named after itself, which is emptied before and
// removed after.
class FileStampTest : public ::testing::Test {
 protected:
  FileStampTest()
      : folder_(fs::temp_directory_path() /
                ("qem-stamp-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~FileStampTest() override { fs::remove_all(folder_); }
  std::string file(const char* name) const { return (folder_ / name).string(); }
  // The stream is a temporary, closed at the end of the statement, so the bytes are written out
  // before a stamp is taken.
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }

  fs::path folder_;
};

TEST_F(FileStampTest, TellsWhatIsThere) {
  EXPECT_EQ(StampOf(file("missing")).kind, FileStamp::Kind::Missing);
  EXPECT_EQ(StampOf(file("missing/below")).kind, FileStamp::Kind::Missing);
  fs::create_directory(file("folder"));
  EXPECT_EQ(StampOf(file("folder")).kind, FileStamp::Kind::Other);
  Write(file("plain"), "abc");
  const FileStamp plain = StampOf(file("plain"));
  EXPECT_EQ(plain.kind, FileStamp::Kind::Regular);
  EXPECT_EQ(plain.size, 3u);
#ifndef _WIN32
  // Opening a fifo for reading normally waits for a writer, so this would hang if the stamp were
  // taken by opening.
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(StampOf(file("fifo")).kind, FileStamp::Kind::Other);  // and nothing blocked
#endif
}

TEST_F(FileStampTest, ChangesWhenTheFileIsWrittenOrReplaced) {
  Write(file("dic.txt"), "a - b\r\n");
  const FileStamp first = StampOf(file("dic.txt"));
  EXPECT_EQ(StampOf(file("dic.txt")), first);

  Write(file("dic.txt"), "a - bc\r\n");  // another size
  EXPECT_NE(StampOf(file("dic.txt")), first);

  Write(file("dic.txt"), "a - b\r\n");  // the same size, another time
  // The time is moved by hand because two quick writes may get the same timestamp.
  fs::last_write_time(file("dic.txt"),
                      fs::last_write_time(file("dic.txt")) + std::chrono::hours(1));
  EXPECT_NE(StampOf(file("dic.txt")), first);
}

// A second holder waits until the first lets go.
TEST_F(FileStampTest, TheUpdateLockKeepsASecondHolderWaiting) {
  const std::string dic = file("dic.txt");
  // Held by pointer so that reset() can release it at a chosen moment; dic.txt itself does not
  // exist here.
  auto first = std::make_unique<FileUpdateLock>(dic);
  ASSERT_TRUE(first->held());
  std::atomic<bool> secondHeld{false};
  std::thread second([&] {
    const FileUpdateLock lock(dic);
    secondHeld = lock.held();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // EXPECT, not ASSERT: returning early would destroy a thread still joinable, which terminates
  // the program.
  EXPECT_FALSE(secondHeld) << "the second holder did not wait";
  first.reset();
  // Joining first makes sure the second holder has stored its result before it is read.
  second.join();
  EXPECT_TRUE(secondHeld);
}

// One that keeps it past the patience makes the second give up, and say so:
// the exit save then never merges without it.
TEST_F(FileStampTest, TheUpdateLockIsGivenUpAfterThePatience) {
  const std::string dic = file("dic.txt");
  const FileUpdateLock first(dic);
  ASSERT_TRUE(first.held());
  bool secondHeld = true;
  std::thread second(
      [&] { secondHeld = FileUpdateLock(dic, std::chrono::milliseconds(100)).held(); });
  second.join();
  EXPECT_FALSE(secondHeld);
}

}  // namespace
}  // namespace qem

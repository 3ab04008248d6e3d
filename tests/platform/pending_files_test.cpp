// The registry of temporary files that a signal handler removes.

#include "platform/pending_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qem {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own, named from the random seed and the test's name, which is
// made before the body and removed with its contents afterwards. The tests register files through
// PendingFile objects, call RemovePendingFiles directly instead of raising a signal, and then look
// at which files are left on disk.
class PendingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("qem-pending-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Touch(const std::string& name) const {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }
  fs::path folder_;
};

TEST_F(PendingFilesTest, RemovesOnlyFilesStillRegistered) {
  const std::string written = Touch("written");
  const std::string finished = Touch("finished");
  const std::string other = Touch("other");
  { const PendingFile done(finished); }
  // Stays alive across the call below, so its file is still registered, while the object for
  // "finished" is already destroyed.
  const PendingFile pending(written);
  RemovePendingFiles();
  EXPECT_FALSE(fs::exists(written));
  EXPECT_TRUE(fs::exists(finished));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(PendingFilesTest, SlotsAreReusedAndTheirLimitIsHarmless) {
  std::vector<std::string> names;
  for (int round = 0; round < 3; ++round) {
    // Destroyed at the end of each round, so 120 registrations are made but at most 40 exist at
    // once.
    std::vector<std::unique_ptr<PendingFile>> many;
    for (int i = 0; i < 40; ++i)
      many.push_back(std::make_unique<PendingFile>(Touch("f" + std::to_string(i))));
  }
  const std::string last = Touch("last");
  const PendingFile pending(last);
  RemovePendingFiles();
  EXPECT_FALSE(fs::exists(last)) << "every slot came free again";
  EXPECT_TRUE(fs::exists(folder_ / "f0"));
}

}  // namespace
}  // namespace qem

// Every way a save can fail must give its message and leave the file that was
// there byte for byte as it was, with nothing left beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/reliability/big_dictionary.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch.h"
#include "tests/reliability/write_scenes.h"

namespace qem::testing {
namespace {

// About 1 MB: more than the small file systems below can take.
const LineList& NewDictionary() {
  static const LineList lines = BigDictionary(3, 20000);
  return lines;
}

// The three ways the program writes a file.
struct WriteOperation {
  const char* name;
  std::function<void(const std::string&)> write;
};
const WriteOperation kOperations[] = {
    {"SaveDictionary", [](const std::string& f) { SaveDictionary(NewDictionary(), f); }},
    {"WriteLineList", [](const std::string& f) { WriteLineList(f, NewDictionary()); }},
    {"WriteWholeFile", [](const std::string& f) { WriteWholeFile(f, JoinLines(NewDictionary())); }},
};

void PrintTo(const WriteOperation& operation, std::ostream* out) { *out << operation.name; }

using WriteFaultCase = std::tuple<WriteOperation, WriteFault>;

class WriteFaultTest : public ::testing::TestWithParam<WriteFaultCase> {};

TEST_P(WriteFaultTest, GivesItsMessageAndKeepsTheOldFile) {
  const auto& [operation, fault] = GetParam();
  if (fault.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  Scene scene;
  const std::string target = fault.prepare(scene, "dic.txt");
  if (!scene.skip.empty()) GTEST_SKIP() << fault.name << ": " << scene.skip;
  const std::string before = fault.onDevice ? "" : Snapshot(scene.folder.path());

  ChildLimits limits;
  limits.unprivileged = fault.unprivileged;
  const ChildResult result = RunInChild(
      [&] {
        operation.write(target);
        return std::string("written");
      },
      limits);

  const std::string message = fault.expect == Expect::kCannotCreate
                                  ? CannotCreateFileMessage(target)
                                  : std::string(kStreamWriteError);
  ASSERT_EQ(result.exitCode, 0) << result.describe();
  EXPECT_EQ(result.report, "error:" + message);
  if (!fault.onDevice) {
    // The old file byte for byte, and no temporary file beside it.
    EXPECT_EQ(Snapshot(scene.folder.path()), before) << "writing " << target;
  }
}

std::string CaseName(const ::testing::TestParamInfo<WriteFaultCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWritePath, WriteFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(WriteFaults())),
                         CaseName);

// After a failed save, the next save to a sound place must still work and
// leave only the file.
TEST(WriteFaultRecovery, SaveAfterFullDiskSucceedsWithoutLeftovers) {
  Scene scene;
  const std::string disk = scene.folder.file("disk");
  if (!scene.mountTmpfs(disk, "size=2m")) GTEST_SKIP() << scene.skip;
  const std::string target = disk + "/dic.txt";
  WriteBytes(target, kOldBytes);
  WriteBytes(disk + "/filler", std::string(1200 * 1024, 'f'));
  EXPECT_THROW(SaveDictionary(NewDictionary(), target), Error);
  EXPECT_EQ(ReadBytes(target), kOldBytes);
  std::filesystem::remove(disk + "/filler");
  SaveDictionary(NewDictionary(), target);
  EXPECT_EQ(ReadBytes(target), JoinLines(NewDictionary()));
  EXPECT_EQ(FolderEntries(disk), std::vector<std::string>{"dic.txt"});
}

}  // namespace
}  // namespace qem::testing

// Every way a save can fail must give its message and leave the file that was
// there byte for byte as it was, with nothing left beside it.

#include <gtest/gtest.h>
#include <sys/mount.h>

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

namespace qem::testing {
namespace {

// About 1 MB: more than the small file systems below can take.
const LineList& NewDictionary() {
  static const LineList lines = BigDictionary(3, 20000);
  return lines;
}
const std::string kOldBytes = "old - kept\r\nbytes - unchanged\r\n";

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

// A place where writing fails. `prepare` builds it inside the scratch folder
// and returns the target file name, or sets `skip` when this machine cannot
// build it.
struct Scene {
  ScratchFolder folder;
  std::unique_ptr<TmpfsMount> mount;
  std::string skip;
  bool mountTmpfs(const std::string& point, const std::string& options) {
    MakeFolder(point);
    mount = std::make_unique<TmpfsMount>(point, options);
    if (!mount->mounted()) skip = mount->reason();
    return mount->mounted();
  }
};

enum class Expect { kCannotCreate, kStreamWrite };

struct WriteFault {
  const char* name;
  Expect expect;
  bool unprivileged;
  std::function<std::string(Scene&)> prepare;
};

void PrintTo(const WriteFault& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(const WriteOperation& operation, std::ostream* out) { *out << operation.name; }

const WriteFault kFaults[] = {
    {"FullDisk", Expect::kStreamWrite, false,
     [](Scene& s) {
       const std::string disk = s.folder.file("disk");
       if (!s.mountTmpfs(disk, "size=64k")) return std::string();
       WriteBytes(disk + "/dic.txt", kOldBytes);
       return disk + "/dic.txt";
     }},
    {"NoFreeInode", Expect::kCannotCreate, false,
     [](Scene& s) {
       const std::string disk = s.folder.file("disk");
       // The root folder and the old file take the only two inodes.
       if (!s.mountTmpfs(disk, "nr_inodes=2")) return std::string();
       WriteBytes(disk + "/dic.txt", kOldBytes);
       return disk + "/dic.txt";
     }},
    {"ReadOnlyFileSystem", Expect::kCannotCreate, false,
     [](Scene& s) {
       const std::string disk = s.folder.file("disk");
       if (!s.mountTmpfs(disk, "size=1m")) return std::string();
       WriteBytes(disk + "/dic.txt", kOldBytes);
       if (mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
         s.skip = "cannot remount read-only";
         return std::string();
       }
       return disk + "/dic.txt";
     }},
    {"FolderNotWritable", Expect::kCannotCreate, true,
     [](Scene& s) {
       const std::string locked = s.folder.file("locked");
       MakeFolder(locked);
       WriteBytes(locked + "/dic.txt", kOldBytes);
       SetMode(locked, 0555);
       return locked + "/dic.txt";
     }},
    {"TargetIsFolder", Expect::kCannotCreate, false,
     [](Scene& s) {
       MakeFolder(s.folder.file("dic.txt"));
       WriteBytes(s.folder.file("dic.txt/inside"), kOldBytes);
       return s.folder.file("dic.txt");
     }},
    {"FolderVanished", Expect::kCannotCreate, false,
     [](Scene& s) {
       MakeFolder(s.folder.file("gone"));
       std::filesystem::remove(s.folder.file("gone"));
       return s.folder.file("gone/dic.txt");
     }},
    {"DeviceFull", Expect::kStreamWrite, false, [](Scene&) { return std::string("/dev/full"); }},
};

// What a folder holds, files with their bytes, recursively.
std::string Snapshot(const std::string& path) {
  if (!Exists(path)) return "(none)";
  if (!std::filesystem::is_directory(path)) return ReadBytes(path);
  std::string text = "[folder]";
  for (const std::string& name : FolderEntries(path)) {
    text += "\n" + name + ": " + Snapshot(path + "/" + name);
  }
  return text;
}

using WriteFaultCase = std::tuple<WriteOperation, WriteFault>;

class WriteFaultTest : public ::testing::TestWithParam<WriteFaultCase> {};

TEST_P(WriteFaultTest, GivesItsMessageAndKeepsTheOldFile) {
  const auto& [operation, fault] = GetParam();
  if (fault.unprivileged && !CanRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  Scene scene;
  const std::string target = fault.prepare(scene);
  if (!scene.skip.empty()) GTEST_SKIP() << fault.name << ": " << scene.skip;
  const bool isDevice = target.rfind("/dev/", 0) == 0;
  const std::string folder = std::filesystem::path(target).parent_path();
  const std::string before = isDevice ? "" : Snapshot(scene.folder.path());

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
  if (!isDevice) {
    // The old file byte for byte, and no temporary file beside it.
    EXPECT_EQ(Snapshot(scene.folder.path()), before) << "in " << folder;
  }
}

std::string CaseName(const ::testing::TestParamInfo<WriteFaultCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWritePath, WriteFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(kFaults)),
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

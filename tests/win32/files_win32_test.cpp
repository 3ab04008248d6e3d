// Files on Windows: the sharing rules while a file is read or replaced, and
// the old file kept whole on every failed replace.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "tests/platform/error_of.h"

namespace qem {
namespace {

namespace fs = std::filesystem;

class FilesWin32Test : public testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    folder_ = std::string(base) + "qemfiles" + std::to_string(GetCurrentProcessId()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder_);
  }

  std::string path(const char* name) const { return folder_ + "\\" + name; }

  // Every name in the folder, to see that no temporary file stays behind.
  std::string listing() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names += entry.path().filename().string() + ";";
    }
    return names;
  }

  static HANDLE Open(const std::string& name, DWORD access, DWORD share) {
    return CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }

  // The message of the qem::Error that `action` throws, or "" for none.
  template <typename Action>
  static std::string FailureOf(Action action) {
    const std::optional<Error> error = ErrorOf(action);
    return error ? error->what() : "";
  }

  std::string folder_;
};

TEST_F(FilesWin32Test, ReadsEveryByteAndNamesFailuresAsPassed) {
  const std::string bytes("a\r\n\0b\rc\xFF\n", 9);
  WriteWholeFile(path("in.txt"), bytes);
  EXPECT_EQ(ReadWholeFile(path("in.txt")), bytes);
  WriteWholeFile(path("empty.txt"), "");
  EXPECT_EQ(ReadWholeFile(path("empty.txt")), "");

  const std::string missing = folder_ + "/sub\\..\\missing.qem";
  EXPECT_EQ(FailureOf([&] { ReadWholeFile(missing); }), "Cannot open file " + missing);
  EXPECT_EQ(FailureOf([&] { ReadWholeFile(folder_); }), "Cannot open file " + folder_);
}

// The window shows the message alone; the system's words come as the reason,
// without FormatMessage's full stop and line break.
TEST_F(FilesWin32Test, FailuresCarryTheSystemsReason) {
  auto reasonOf = [](auto action) -> std::string {
    const std::optional<Error> error = ErrorOf(action);
    return error ? error->reason() : "(no error)";
  };
  SetLastError(ERROR_FILE_NOT_FOUND);
  const std::string notFound = SystemReason();
  EXPECT_FALSE(notFound.empty());
  EXPECT_NE(notFound.back(), '.');
  EXPECT_NE(notFound.back(), '\n');
  EXPECT_EQ(reasonOf([&] { ReadWholeFile(path("missing.qem")); }), notFound);
  EXPECT_FALSE(reasonOf([&] { WriteWholeFile(path("nofolder\\x.txt"), "x"); }).empty());
  EXPECT_EQ(FailureOf([&] { ReadWholeFile(path("missing.qem")); }),
            "Cannot open file " + path("missing.qem"));
}

TEST_F(FilesWin32Test, AnOpenInputFileKeepsWritersOut) {
  WriteWholeFile(path("in.txt"), "text");
  InputFile input(path("in.txt"));
  const HANDLE writer = Open(path("in.txt"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  const HANDLE reader = Open(path("in.txt"), GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
}

TEST_F(FilesWin32Test, ReplacesWholeAndLeavesNoTemporaryFile) {
  WriteWholeFile(path("out.txt"), "old contents, longer than the new");
  WriteWholeFile(path("out.txt"), "new");
  EXPECT_EQ(ReadWholeFile(path("out.txt")), "new");
  EXPECT_EQ(listing(), "out.txt;");
}

// A save killed part-way leaves its temporary file or backup; the next save
// removes them, but only names that are provably ours and abandoned: never a
// user's own file, nor the file of a save still at work.
TEST_F(FilesWin32Test, ASaveRemovesOnlyItsOwnAbandonedFiles) {
  WriteWholeFile(path("dic.txt"), "old\r\n");
  // No process has an id this large; its files are a killed save's.
  const std::string gone = "4294967288";
  const std::string running = std::to_string(GetCurrentProcessId());
  const std::vector<std::string> kept = {".dic.txt.backup",
                                         ".dic.txt.2023v1",
                                         "~qem4294967288-3.tmp",
                                         "~qemnotes.tmp",
                                         ".dic.txt.qem2txt-tmp-" + gone + "-abcdefg",
                                         ".dic.txt.qem2txt-tmp-x-abcdefgh",
                                         ".other.txt.qem2txt-tmp-" + gone + "-abcdefgh",
                                         ".dic.txt.qem2txt-tmp-" + running + "-abcdefgh"};
  const std::vector<std::string> abandoned = {".dic.txt.qem2txt-tmp-" + gone + "-Ab12Cd34",
                                              ".dic.txt.qem2txt-backup-1-2-" + gone + "-Zz99yX00"};
  for (const auto& name : kept) WriteWholeFile(path(name.c_str()), "not ours");
  for (const auto& name : abandoned) WriteWholeFile(path(name.c_str()), "left by a killed save");
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "new\r\n");
  const std::string names = listing();
  for (const auto& name : kept) EXPECT_NE(names.find(name + ";"), std::string::npos) << name;
  for (const auto& name : abandoned) EXPECT_EQ(names.find(name), std::string::npos) << name;
}

// A save killed while writing in place leaves the file half written and the
// old content in its backup: the old content is put back, in place, and the
// backup removed; a backup of another file or one still held open is kept.
TEST_F(FilesWin32Test, AnAbandonedBackupGivesTheOldContentBack) {
  const std::string gone = "4294967288";  // no process has an id this large
  WriteWholeFile(path("dic.txt"), "x - y\r\nc -");
  const auto identity = IdentityOfFile(path("dic.txt"));
  ASSERT_TRUE(identity);
  const std::string ours = ".dic.txt.qem2txt-backup-" +
                           IdentityText(identity->device, identity->file) + "-" + gone + "-";
  const std::string other = ".dic.txt.qem2txt-backup-1-2-" + gone + "-Zz99yX00";
  WriteWholeFile(path((ours + "Held0000").c_str()), "held by a save at work\r\n");
  WriteWholeFile(path(other.c_str()), "of another file\r\n");
  const HANDLE holder = Open(path((ours + "Held0000").c_str()), GENERIC_READ, 0);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  RestoreAbandonedSave(path("dic.txt"));
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "x - y\r\nc -");
  CloseHandle(holder);
  DeleteFileA(path((ours + "Held0000").c_str()).c_str());

  WriteWholeFile(path((ours + "Ab12Cd34").c_str()), "a - b\r\nc - d\r\n");
  RestoreAbandonedSave(path("dic.txt"));
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "a - b\r\nc - d\r\n");
  EXPECT_EQ(IdentityOfFile(path("dic.txt")), identity);
  const std::string names = listing();
  EXPECT_EQ(names.find(ours), std::string::npos) << names;
  EXPECT_NE(names.find(other + ";"), std::string::npos) << names;
}

// A file with a second name is written in place, so both names see the new
// text; no backup stays behind.
TEST_F(FilesWin32Test, AHardLinkedFileStaysOneFileForBothNames) {
  WriteWholeFile(path("dic.txt"), "old content, longer than the new one\r\n");
  if (!CreateHardLinkA(path("second.txt").c_str(), path("dic.txt").c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here";
  }
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "new\r\n");
  EXPECT_EQ(ReadWholeFile(path("second.txt")), "new\r\n");
  EXPECT_EQ(listing(), "dic.txt;second.txt;");
}

TEST_F(FilesWin32Test, AFileInUseIsNotReplacedAndKeepsItsBytes) {
  WriteWholeFile(path("dic.txt"), "old\r\n");
  const HANDLE holder = Open(path("dic.txt"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FailureOf([&] { WriteWholeFile(path("dic.txt"), "new\r\n"); }),
            "Cannot create file " + path("dic.txt"));
  CloseHandle(holder);
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "old\r\n");
  EXPECT_EQ(listing(), "dic.txt;");
}

TEST_F(FilesWin32Test, CreationFailuresKeepTheOldFile) {
  WriteWholeFile(path("ro.txt"), "kept");
  SetFileAttributesA(path("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA(path("dir").c_str(), nullptr);
  struct Case {
    std::string target;
  };
  const Case cases[] = {{path("ro.txt")}, {path("dir")}, {path("nofolder\\x.txt")}};
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { WriteWholeFile(c.target, "x"); }), "Cannot create file " + c.target);
  }
  EXPECT_EQ(ReadWholeFile(path("ro.txt")), "kept");
  EXPECT_EQ(listing(), "dir;ro.txt;");
}

TEST_F(FilesWin32Test, AHiddenFileStaysHidden) {
  WriteWholeFile(path("h.txt"), "old");
  SetFileAttributesA(path("h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  WriteWholeFile(path("h.txt"), "new");
  EXPECT_EQ(ReadWholeFile(path("h.txt")), "new");
  EXPECT_NE(GetFileAttributesA(path("h.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(FilesWin32Test, ADeviceIsWrittenInPlace) {
  EXPECT_NO_THROW(WriteWholeFile("NUL", "discarded"));
  EXPECT_EQ(listing(), "");
}

}  // namespace
}  // namespace qem

// Files on Windows: the sharing rules while a file is read or replaced, and
// the old file kept whole on every failed replace.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/own_file_names.h"
#include "platform/recovery_notices.h"
#include "platform/save_journal.h"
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
  const std::vector<std::string> kept = {
      ".dic.txt.backup", ".dic.txt.2023v1", "~qem4294967288-3.tmp", "~qemnotes.tmp",
      ".dic.txt.qem2txt-tmp-" + gone + "-abcdefg", ".dic.txt.qem2txt-tmp-x-abcdefgh",
      ".other.txt.qem2txt-tmp-" + gone + "-abcdefgh",
      ".dic.txt.qem2txt-tmp-" + running + "-abcdefgh",
      // A copy of old content is for recovery alone.
      ".dic.txt.qem2txt-backup-1-2-" + gone + "-Zz99yX00"};
  const std::vector<std::string> abandoned = {".dic.txt.qem2txt-tmp-" + gone + "-Ab12Cd34",
                                              ".dic.txt.qem2txt-journal-1-2-" + gone + "-Yy88xW11"};
  for (const auto& name : kept) WriteWholeFile(path(name.c_str()), "not ours");
  for (const auto& name : abandoned) WriteWholeFile(path(name.c_str()), "left by a killed save");
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(ReadWholeFile(path("dic.txt")), "new\r\n");
  const std::string names = listing();
  for (const auto& name : kept) EXPECT_NE(names.find(name + ";"), std::string::npos) << name;
  for (const auto& name : abandoned) EXPECT_EQ(names.find(name), std::string::npos) << name;
}

// What a save killed while writing in place leaves: the file emptied (or
// part of the new content), a complete copy of the old content and its
// journal beside it. Recovery puts the old content back, in place, when the
// journal proves the file is as the save left it; a file mended by hand is
// left and the copy kept under a plain name; a copy still held open by a
// save at work is left alone; a copy without its journal is never used.
TEST_F(FilesWin32Test, ACutShortSaveIsUndoneOnlyWhenItsJournalProvesIt) {
  const std::string gone = "4294967288";  // no process has an id this large
  const std::string oldContent = "a - b\r\nc - d\r\n";
  const std::string newContent = "x - y\r\nz - w\r\n";
  struct Case {
    const char* name;
    std::string file;  // what the file holds when recovery looks
    bool held;         // a save at work holds the copy open
    bool withJournal;
    std::string after;  // what the file holds then
    bool restored;
  };
  const Case cases[] = {
      {"emptied", "", false, true, oldContent, true},
      {"all of the new content", newContent, false, true, oldContent, true},
      {"mended by hand", "mended - by hand\r\n", false, true, "mended - by hand\r\n", false},
      {"held by a save at work", "", true, true, "", false},
      {"no journal", "", false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
    WriteWholeFile(path("dic.txt"), c.file.empty() ? "x" : c.file);
    HANDLE probe = Open(path("dic.txt"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    if (c.file.empty()) SetEndOfFile(probe);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(probe, &info));
    CloseHandle(probe);
    SaveJournal journal;
    journal.device = info.dwVolumeSerialNumber;
    journal.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    const std::uint64_t born = (std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32) |
                               info.ftCreationTime.dwLowDateTime;
    journal.bornSeconds = static_cast<std::int64_t>(born / 10'000'000);
    journal.bornNanoseconds = static_cast<std::int64_t>(born % 10'000'000) * 100;
    journal.path = path("dic.txt");
    journal.oldLength = oldContent.size();
    journal.oldDigest = ContentDigest(oldContent);
    const std::string ours = IdentityText(journal.device, journal.file) + "-" + gone + "-Ab12Cd34";
    const std::string backup = ".dic.txt.qem2txt-backup-" + ours;
    WriteWholeFile(path(backup.c_str()), oldContent);
    if (c.withJournal) {
      WriteWholeFile(path((".dic.txt.qem2txt-journal-" + ours).c_str()),
                     JournalHeaderText(journal) + JournalPieceRecords(newContent, 0));
    }
    const HANDLE holder = c.held ? Open(path(backup.c_str()), GENERIC_READ, 0) : nullptr;
    TakeRecoveryNotices();

    RestoreAbandonedSave(path("dic.txt"));
    if (holder != nullptr) CloseHandle(holder);

    EXPECT_EQ(ReadWholeFile(path("dic.txt")), c.after);
    std::vector<std::string> notices;
    std::vector<std::string> keptCopies;  // what each leaves in doubt
    for (const RecoveryNotice& notice : TakeRecoveryOutcomes()) {
      notices.push_back(notice.text);
      keptCopies.push_back(notice.keptCopy);
    }
    const std::string names = listing();
    if (c.restored) {
      EXPECT_EQ(notices, std::vector<std::string>{"A save of " + path("dic.txt") +
                                                  " was cut short; its old content has been "
                                                  "put back"});
      EXPECT_EQ(keptCopies, std::vector<std::string>{""});
      EXPECT_EQ(names, "dic.txt;");
    } else if (c.file == "mended - by hand\r\n") {
      ASSERT_EQ(notices.size(), 1u);
      const std::string kept = notices[0].substr(notices[0].rfind(' ') + 1);
      EXPECT_EQ(keptCopies, std::vector<std::string>{kept});
      EXPECT_EQ(ReadWholeFile(kept), oldContent);
      EXPECT_EQ(names.find(".qem2txt-"), names.find(".qem2txt-old-")) << names;
    } else {
      EXPECT_EQ(notices, std::vector<std::string>{});
      EXPECT_EQ(ReadWholeFile(path(backup.c_str())), oldContent);
    }
  }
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

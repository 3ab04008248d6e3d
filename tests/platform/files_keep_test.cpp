// A save changes the content of a file and nothing else it has: its other
// names, owner, group, mode, access control list and extended attributes.
// Where a new file cannot be given all of them, the file is written in place.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/platform/files_fixture.h"

namespace qem {
namespace {

// The access ACL of a file in its short text form, "" where there is none to
// be had.
std::string AclOf(const std::string& fileName) {
  const acl_t acl = ::acl_get_file(fileName.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return {};
  char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
  std::string result = text != nullptr ? text : "";
  ::acl_free(text);
  ::acl_free(acl);
  return result;
}

bool SetAcl(const std::string& fileName, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
  const acl_t acl = ::acl_from_text(text);
  if (acl == nullptr) return false;
  const bool set = ::acl_set_file(fileName.c_str(), type, acl) == 0;
  ::acl_free(acl);
  return set;
}

std::string AttributeOf(const std::string& fileName, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(fileName.c_str(), name, value, sizeof value);
  return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

using FilesKeepTest = FilesTest;

TEST_F(FilesKeepTest, AHardLinkedFileStaysOneFileForBothNames) {
  put(path("dic.txt"), "old content, longer than the new one\r\n");
  ASSERT_EQ(::link(path("dic.txt").c_str(), path("other name.txt").c_str()), 0);
  const ino_t inode = infoOf(path("dic.txt")).st_ino;
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(get(path("dic.txt")), "new\r\n");
  EXPECT_EQ(get(path("other name.txt")), "new\r\n");
  EXPECT_EQ(infoOf(path("dic.txt")).st_ino, inode);
  EXPECT_EQ(infoOf(path("dic.txt")).st_nlink, 2u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"dic.txt", "other name.txt"}));
  EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
}

// A shared dictionary: the team's group, mode 664, saved by another member
// of the team, who cannot give a new file the owner.
TEST_F(FilesKeepTest, AnotherMemberOfTheGroupKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user and group";
  ASSERT_EQ(::chown(dir_.c_str(), 0, kTeamGroup), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 02775), 0);  // the team may create files here
  put(path("dic.txt"), "old\r\n");
  ASSERT_EQ(::chown(path("dic.txt").c_str(), 0, kTeamGroup), 0);
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0664), 0);
  EXPECT_EQ(messageAsOrdinaryUser([&] { WriteWholeFile(path("dic.txt"), "new\r\n"); }, true),
            "(no error)");
  const struct stat info = infoOf(path("dic.txt"));
  EXPECT_EQ(get(path("dic.txt")), "new\r\n");
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, kTeamGroup);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
  EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
}

// The owner and group are kept where they can be given to a new file.
TEST_F(FilesKeepTest, TheOwnerAndGroupOfAReplacedFileStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user and group";
  put(path("dic.txt"), "old\r\n");
  ASSERT_EQ(::chown(path("dic.txt").c_str(), kNobody, kTeamGroup), 0);
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0640), 0);
  WriteWholeFile(path("dic.txt"), "new\r\n");
  const struct stat info = infoOf(path("dic.txt"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kTeamGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
}

TEST_F(FilesKeepTest, TheAccessControlListStays) {
  put(path("dic.txt"), "old\r\n");
  if (!SetAcl(path("dic.txt"), "u::rw-,u:4243:rw-,g::r--,g:4244:r--,m::rw-,o::---")) {
    GTEST_SKIP() << "no ACLs on the temporary folder's file system";
  }
  const std::string before = AclOf(path("dic.txt"));
  ASSERT_NE(before.find("u:4243:rw-"), std::string::npos) << before;
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(get(path("dic.txt")), "new\r\n");
  EXPECT_EQ(AclOf(path("dic.txt")), before);
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
}

// A new file takes the folder's default ACL; the file it replaces had none
// of it, so neither has the saved file.
TEST_F(FilesKeepTest, AFoldersDefaultAclDoesNotCreepIntoASavedFile) {
  put(path("dic.txt"), "old\r\n");
  ASSERT_EQ(::chmod(path("dic.txt").c_str(), 0644), 0);
  const std::string before = AclOf(path("dic.txt"));
  if (!SetAcl(dir_, "u::rwx,u:4243:rwx,g::r-x,m::rwx,o::r-x", ACL_TYPE_DEFAULT)) {
    GTEST_SKIP() << "no ACLs on the temporary folder's file system";
  }
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(AclOf(path("dic.txt")), before);
  EXPECT_EQ(modeOf(path("dic.txt")) & 07777, 0644u);
}

TEST_F(FilesKeepTest, ExtendedAttributesStay) {
  put(path("dic.txt"), "old\r\n");
  if (::setxattr(path("dic.txt").c_str(), "user.qem.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes on the temporary folder's file system";
  }
  ASSERT_EQ(::setxattr(path("dic.txt").c_str(), "user.empty", "", 0, 0), 0);
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_EQ(get(path("dic.txt")), "new\r\n");
  EXPECT_EQ(AttributeOf(path("dic.txt"), "user.qem.note"), "kept");
  EXPECT_EQ(AttributeOf(path("dic.txt"), "user.empty"), "");
  EXPECT_EQ(entries(), std::vector<std::string>{"dic.txt"});
}

// A symbolic link to a file with a second name: the link stays a link and
// both names of its file see the new text.
TEST_F(FilesKeepTest, ALinkToALinkedFileWritesTheFileBehindIt) {
  put(path("real.txt"), "old\r\n");
  ASSERT_EQ(::link(path("real.txt").c_str(), path("second.txt").c_str()), 0);
  ASSERT_EQ(::symlink("real.txt", path("dic.txt").c_str()), 0);
  WriteWholeFile(path("dic.txt"), "new\r\n");
  EXPECT_TRUE(S_ISLNK(modeOf(path("dic.txt"))));
  EXPECT_EQ(get(path("real.txt")), "new\r\n");
  EXPECT_EQ(get(path("second.txt")), "new\r\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"dic.txt", "real.txt", "second.txt"}));
}

TEST(RestoreMessage, NamesTheFileAsGivenAndWhereItsOldContentIs) {
  EXPECT_EQ(CannotRestoreFileMessage("dic.txt", "/tmp/dic.txt.qem2txt-old-AbCd1234"),
            "Cannot restore file dic.txt, its old content is in /tmp/dic.txt.qem2txt-old-AbCd1234");
}

}  // namespace
}  // namespace qem
#endif

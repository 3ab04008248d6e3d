// A save written piece by piece: the pieces make exactly the new content,
// and a save given up before its commit leaves the old file as it was, by
// rename and in place alike.

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/platform/files_fixture.h"

namespace qem {
namespace {

// Some kilobytes of every byte value, so that an offset slip shows.
std::string VariedBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

enum class Way { kNewFile, kByRename, kInPlace };

class FileReplacementTest : public FilesTest, public testing::WithParamInterface<Way> {
 protected:
  // The target as the way wants it: missing, alone, or with a second name.
  void prepare(const std::string& old) {
    if (GetParam() == Way::kNewFile) return;
    put(path("out.txt"), old);
    if (GetParam() == Way::kInPlace) {
      ASSERT_EQ(::link(path("out.txt").c_str(), path("second.txt").c_str()), 0);
    }
  }
  std::vector<std::string> names() const {
    switch (GetParam()) {
      case Way::kNewFile:
        return {};
      case Way::kByRename:
        return {"out.txt"};
      case Way::kInPlace:
        return {"out.txt", "second.txt"};
    }
    return {};
  }
};

TEST_P(FileReplacementTest, ThePiecesMakeTheWholeContent) {
  prepare(VariedBytes(300000, 1));
  const std::string content = VariedBytes(200000, 2);
  std::mt19937 random(3);
  {
    FileReplacement file(path("out.txt"));
    for (std::size_t at = 0; at < content.size();) {
      const std::size_t piece = std::min<std::size_t>(random() % 9000, content.size() - at);
      file.write(std::string_view(content).substr(at, piece));  // empty pieces too
      at += piece;
    }
    file.commit();
  }
  EXPECT_EQ(get(path("out.txt")), content);
  if (GetParam() == Way::kInPlace) {
    EXPECT_EQ(get(path("second.txt")), content);
  }
  std::vector<std::string> expected = names();
  if (expected.empty()) expected = {"out.txt"};
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(temporaryEntries(), std::vector<std::string>{});
}

// Given up after part of the new content went out -- in place, over the
// file itself -- the old content is back byte for byte and nothing is left.
TEST_P(FileReplacementTest, AnAbandonedSaveLeavesTheOldFile) {
  const std::string old = VariedBytes(300000, 4);
  prepare(old);
  for (const bool explicitly : {true, false}) {
    {
      FileReplacement file(path("out.txt"));
      file.write(VariedBytes(100000, 5));
      if (GetParam() == Way::kInPlace) {
        EXPECT_NE(get(path("second.txt")), old) << "not written as the data came";
      }
      if (explicitly) file.abandon();
    }
    if (GetParam() != Way::kNewFile) {
      EXPECT_EQ(get(path("out.txt")), old) << explicitly;
    }
    EXPECT_EQ(entries(), names()) << explicitly;
    EXPECT_EQ(temporaryEntries(), std::vector<std::string>{}) << explicitly;
  }
}

std::string WayName(const testing::TestParamInfo<Way>& way) {
  switch (way.param) {
    case Way::kNewFile:
      return "NewFile";
    case Way::kByRename:
      return "ByRename";
    case Way::kInPlace:
      return "InPlace";
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(Files, FileReplacementTest,
                         testing::Values(Way::kNewFile, Way::kByRename, Way::kInPlace), WayName);

}  // namespace
}  // namespace qem

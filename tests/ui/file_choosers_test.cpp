/*
 * Checks two text rules behind the file choosers: how a filter string splits into descriptions
 * with patterns, and when a typed name gets a default extension. Both are plain functions, so no
 * chooser is opened.
 */
#include <gtest/gtest.h>

#include "ui/file_choosers.h"

namespace qem {
namespace {

TEST(FileFilter, SplitsDescriptionsAndPatterns) {
  const std::vector<FileFilter> filters = ParseFileFilter(kOpenDialogFilter);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].description, "QEM files");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.qem"});
  EXPECT_EQ(filters[1].description, "Text files");
  EXPECT_EQ(filters[2].patterns, std::vector<std::string>{"*.*"});

  // Parts are taken in pairs around "|", and patterns within a part are split at ";". "Dangling"
  // has no pattern part after it and is dropped, leaving one filter.
  const std::vector<FileFilter> several = ParseFileFilter("Both|*.qem;*.txt|Dangling");
  ASSERT_EQ(several.size(), 1u);
  EXPECT_EQ(several[0].patterns, (std::vector<std::string>{"*.qem", "*.txt"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST(DefaultExtension, IsAddedOnlyToANameWithoutOne) {
  struct Case {
    const char* typed;
    // A set of characters, each of which ends the folder part: with "\\:" the name in "C:out" is
    // "out", even without a backslash.
    const char* separators;
    const char* result;
  };
  const Case cases[] = {
      {"/tmp/out", "/", "/tmp/out.txt"},
      {"/tmp/out.txt", "/", "/tmp/out.txt"},
      {"/tmp/out.qem", "/", "/tmp/out.qem"},
      {"/tmp/my.dir/out", "/", "/tmp/my.dir/out.txt"},  // the folder's "." does not count
      {"out", "/", "out.txt"},
      {"C:\\Data\\out", "\\:", "C:\\Data\\out.txt"},
      {"C:out", "\\:", "C:out.txt"},
      {"/tmp/", "/", "/tmp/"},  // no file name to extend
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithDefaultExtension(c.typed, "txt", c.separators), c.result) << c.typed;
  }
}

}  // namespace
}  // namespace qem

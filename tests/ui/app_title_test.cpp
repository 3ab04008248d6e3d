#include <gtest/gtest.h>

#include "ui/app_title.h"

namespace qem {
namespace {

struct TitleCase {
  const char* programFileName;
  const char* separators;
  const char* title;
};

TEST(ApplicationTitle, FollowsTheProgramFileName) {
  const TitleCase cases[] = {
      {"C:\\Tools\\QEM2TXT.EXE", "\\:", "Qem2txt"},
      {"C:\\Tools\\qem2txt.exe", "\\:", "qem2txt"},
      {"D:QEM.x", "\\:", "Qem"},
      {"/usr/bin/qem2txt", "/", "qem2txt"},
      {"/opt/My.App/QEm2Txt.tar.gz", "/", "Qem2txt"},  // a "." in the folder does not count
      {"/opt/bin/.hidden", "/", ""},
      {"prog", "/", "prog"},
      {"", "/", ""},
      {"/usr/bin/\xC3\x89TAT", "/", "\xC3\x89tat"},  // only ASCII letters are lowered
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplicationTitleFor(c.programFileName, c.separators), c.title) << c.programFileName;
  }
}

}  // namespace
}  // namespace qem

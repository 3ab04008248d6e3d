#include <gtest/gtest.h>

#include "ui/app_title.h"

namespace qem {
namespace {

struct TitleCase {
  const char* codePage;
  const char* language;
  const char* programFileName;
  const char* separators;
  const char* title;
};

TEST(ApplicationTitle, FollowsTheProgramFileName) {
  const TitleCase cases[] = {
      {"1252", "", "C:\\Tools\\QEM2TXT.EXE", "\\:", "Qem2txt"},
      {"1252", "", "C:\\Tools\\qem2txt.exe", "\\:", "qem2txt"},
      {"1252", "", "D:QEM.x", "\\:", "Qem"},
      {"utf-8", "", "/usr/bin/qem2txt", "/", "qem2txt"},
      {"utf-8", "", "/opt/My.App/QEm2Txt.tar.gz", "/", "Qem2txt"},  // a "." in the folder
      {"utf-8", "", "/opt/bin/.hidden", "/", ""},
      {"utf-8", "", "prog", "/", "prog"},
      {"utf-8", "", "", "/", ""},
      // Letters beyond ASCII are lowered too, by the code page's own rules.
      {"utf-8", "", "/usr/bin/\xC3\x89TAT\xC3\x89", "/", "\xC3\x89tat\xC3\xA9"},
      {"utf-8", "ru", "/usr/bin/\xD0\x9F\xD0\xA0\xD0\x9E\xD0\x93", "/",
       "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3"},                                  // ПРОГ -> Прог
      {"1251", "ru", "C:\\\xCF\xD0\xCE\xC3\xD0\xC0\xCC\xCC\xC0.exe", "\\:",  // ПРОГРАММА
       "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0"},
      {"1252", "", "C:\\\xC9T\xC9.EXE", "\\:", "\xC9t\xE9"},  // ÉTÉ -> Été
      {"1254", "tr", "C:\\KIZ.EXE", "\\:", "K\xFDz"},         // dotless i in Turkish
      {"1254", "", "C:\\KIZ.EXE", "\\:", "Kiz"},
      // A double-byte character is lowered whole, never split; its trail byte
      // 0x5C is no folder separator.
      {"932", "ja", "C:\\Q\x82\x60\x82\x61.exe", "\\:", "Q\x82\x81\x82\x82"},  // QＡＢ -> Qａｂ
      {"932", "ja",
       "C:\\\x83\x5C"
       "ABC.exe",
       "\\:",
       "\x83\x5C"
       "abc"},
      {"932", "ja", "C:\\A\x83\x5C\x82\x60.exe", "\\:", "A\x83\x5C\x82\x81"},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<CodePage> codePage = MakeCodePage(c.codePage, c.language);
    EXPECT_EQ(ApplicationTitleFor(c.programFileName, c.separators, *codePage), c.title)
        << c.codePage << " " << c.programFileName;
  }
}

}  // namespace
}  // namespace qem

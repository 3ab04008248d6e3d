// The user's code page and case rules from the locale variables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/locale.h"

namespace qem {
namespace {

struct LocaleCase {
  const char* value;
  const char* codePage;
  const char* language;
};

TEST(LocaleFromEnvironment, CodeSetOrTheLanguagesOwnPage) {
  const LocaleCase cases[] = {
      {"ru_RU.CP1251", "1251", "ru"},
      {"ja_JP.SJIS", "932", "ja"},
      {"zh_CN.GBK", "936", "zh"},
      {"ko_KR.EUC-KR", "949", "ko"},
      {"zh_TW.BIG5", "950", "zh"},
      {"tr_TR.UTF-8", "utf-8", "tr"},
      {"en_US.utf8", "utf-8", "en"},
      {"ru_RU.KOI8-R", "koi8-r", "ru"},
      {"uk_UA.KOI8-U", "koi8-u", "uk"},
      {"de_DE.ISO-8859-15", "iso-8859-15", "de"},
      {"de_DE.iso88591@euro", "iso-8859-1", "de"},
      {"C", "1252", ""},
      {"POSIX", "1252", ""},
      {"C.UTF-8", "utf-8", ""},
      // Without a codeset: the ANSI code page of the language.
      {"ru_RU", "1251", "ru"},
      {"uk_UA", "1251", "uk"},
      {"bg_BG", "1251", "bg"},
      {"sr_RS", "1251", "sr"},
      {"sr_RS@latin", "1250", "sr"},
      {"pl_PL", "1250", "pl"},
      {"cs_CZ", "1250", "cs"},
      {"hu_HU", "1250", "hu"},
      {"el_GR", "1253", "el"},
      {"tr_TR", "1254", "tr"},
      {"az_AZ", "1254", "az"},
      {"he_IL", "1255", "he"},
      {"ar_EG", "1256", "ar"},
      {"fa_IR", "1256", "fa"},
      {"lt_LT", "1257", "lt"},
      {"vi_VN", "1258", "vi"},
      {"th_TH", "874", "th"},
      {"ja_JP", "932", "ja"},
      {"zh_CN", "936", "zh"},
      {"zh_SG", "936", "zh"},
      {"zh_TW", "950", "zh"},
      {"zh_HK", "950", "zh"},
      {"ko_KR", "949", "ko"},
      {"en_US", "1252", "en"},
      {"fr", "1252", "fr"},
      // A codeset this program cannot handle: the language's page.
      {"ja_JP.eucJP", "932", "ja"},
      {"zh_CN.GB18030", "936", "zh"},
  };
  for (const LocaleCase& c : cases) {
    const LocaleSetting setting = LocaleFromEnvironment(c.value, nullptr, nullptr);
    EXPECT_EQ(setting.codePage, c.codePage) << c.value;
    EXPECT_EQ(setting.language, c.language) << c.value;
    EXPECT_NO_THROW(MakeCodePage(setting.codePage, setting.language)) << c.value;
  }
}

TEST(LocaleFromEnvironment, FirstSetVariableDecides) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* codePage;
  };
  const Case cases[] = {
      {"ru_RU.CP1251", "ja_JP.SJIS", "el_GR", "1251"},
      {nullptr, "ja_JP.SJIS", "el_GR", "932"},
      {"", "ja_JP.SJIS", "el_GR", "932"},  // empty values are skipped
      {"", "", "el_GR", "1253"},
      {nullptr, nullptr, nullptr, "1252"},
      {"", "", "", "1252"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleFromEnvironment(c.lcAll, c.lcCtype, c.lang).codePage, c.codePage)
        << (c.lcAll ? c.lcAll : "null") << " " << (c.lcCtype ? c.lcCtype : "null");
  }
}

// The case rules follow the language alone, whichever way the name is
// written: a POSIX locale, a Windows locale name, a bare language.
TEST(LanguageOnly, CutsTheLanguageAndLowersIt) {
  const struct {
    const char* name;
    const char* language;
    bool turkic;
  } cases[] = {
      {"tr_TR.UTF-8", "tr", true}, {"TR", "tr", true},     {"az-Latn-AZ", "az", true},
      {"tr@euro", "tr", true},     {"ru-RU", "ru", false}, {"en_US", "en", false},
      {"C", "c", false},           {"", "", false},        {"trk", "trk", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageOnly(c.name), c.language) << c.name;
    EXPECT_EQ(HasTurkicCaseRules(LanguageOnly(c.name)), c.turkic) << c.name;
  }
}

#ifndef _WIN32  // Windows takes the user's code page from the system, not the environment
TEST(UserCodePage, ReadsTheEnvironment) {
  ::setenv("LC_ALL", "tr_TR.CP1254", 1);
  const auto codePage = UserCodePage();
  ::unsetenv("LC_ALL");
  EXPECT_EQ(codePage->number(), 1254);
  EXPECT_EQ(codePage->language(), "tr");
  EXPECT_EQ(codePage->upper("i"), "\xDD");
}
#endif

}  // namespace
}  // namespace qem

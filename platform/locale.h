#pragma once
// Which code page and case rules the user's locale asks for.

#include <string>
#include <string_view>

namespace qem {

struct LocaleSetting {
  std::string codePage;  // a name MakeCodePage() takes: "1252", "1251", "932", "utf-8", "koi8-r"
  std::string language;  // the language part: "ru", "tr", "" for C/POSIX
};

// The first set (non-empty) of LC_ALL, LC_CTYPE and LANG decides. A codeset
// named in it is honoured even when that locale is not installed
// ("ru_RU.CP1251" -> 1251, "ja_JP.SJIS" -> 932, "zh_CN.GBK" -> 936,
// "ko_KR.EUC-KR" -> 949, "zh_TW.BIG5" -> 950, "*.UTF-8" -> utf-8,
// "ru_RU.KOI8-R" -> koi8-r); a locale without a codeset uses that locale's
// own codeset; C, POSIX or nothing -> 1252.
LocaleSetting LocaleFromEnvironment(const char* lcAll, const char* lcCtype, const char* lang);

// The same, read from this process's environment.
LocaleSetting LocaleFromEnvironment();

// The language alone, in lower case, of a locale or language name: the case
// rules depend on nothing else. "tr_TR" or "TR" -> "tr", "az-Latn-AZ" -> "az".
std::string LanguageOnly(std::string_view localeName);

// Languages whose dotted and dotless i change case by rules of their own
// ("tr", "az"), as LanguageOnly() gives them.
bool HasTurkicCaseRules(std::string_view language);

}  // namespace qem

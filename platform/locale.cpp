// The code page and case rules of a POSIX locale name such as
// "ru_RU.CP1251", "tr_TR.UTF-8" or "ja_JP".
//
// A codeset named in the locale is honoured when it is one of the supported
// code pages, whether or not that locale is installed. A locale without a
// codeset, or with one this program cannot handle (such as eucJP), takes the
// code page Windows uses as the ANSI code page for its language: that is the
// locale's own code page in the sense the program's text files assume.

#include "platform/locale.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/codepage_names.h"

namespace qem {
namespace {

struct LanguagePage {
  std::string_view language;
  int codePage;
};

constexpr std::array<LanguagePage, 32> kAnsiCodePages{{
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251},
    {"kk", 1251}, {"ky", 1251}, {"mn", 1251}, {"tt", 1251}, {"pl", 1250}, {"cs", 1250},
    {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250},
    {"bs", 1250}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256},
    {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
    {"th", 874},  {"ja", 932},
}};

std::string Lower(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The Windows ANSI code page of a language (and territory, for Chinese).
int AnsiCodePageOf(const std::string& language, const std::string& territory,
                   const std::string& modifier) {
  if (language == "zh") {
    return (territory == "tw" || territory == "hk" || territory == "mo") ? 950 : 936;
  }
  if (language == "ko") return 949;
  if (language == "sr" && modifier == "latin") return 1250;
  for (const LanguagePage& entry : kAnsiCodePages) {
    if (entry.language == language) return entry.codePage;
  }
  return 1252;
}

// Windows code pages are named by their number; the others by name.
std::string SettingName(int codePage) {
  if (codePage == kUtf8CodePage || codePage == 20866 || codePage == 21866 || codePage > 28590) {
    return CodePageName(codePage);
  }
  return std::to_string(codePage);
}

}  // namespace

LocaleSetting LocaleFromEnvironment(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* chosen = nullptr;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      chosen = value;
      break;
    }
  }
  if (chosen == nullptr) return {"1252", ""};

  // language[_territory][.codeset][@modifier]
  const std::string_view name(chosen);
  const std::size_t at = name.find('@');
  const std::string_view beforeModifier = name.substr(0, at);
  const std::string modifier = at == std::string_view::npos ? "" : Lower(name.substr(at + 1));
  const std::size_t dot = beforeModifier.find('.');
  const std::string_view languageTerritory = beforeModifier.substr(0, dot);
  const std::string_view codeset =
      dot == std::string_view::npos ? std::string_view{} : beforeModifier.substr(dot + 1);
  const std::size_t underscore = languageTerritory.find('_');
  std::string language = Lower(languageTerritory.substr(0, underscore));
  const std::string territory =
      underscore == std::string_view::npos ? "" : Lower(languageTerritory.substr(underscore + 1));
  const bool portable = language == "c" || language == "posix" || language.empty();
  if (portable) language.clear();

  int codePage = codeset.empty() ? 0 : CodePageNumber(codeset);
  if (codePage == 0) codePage = portable ? 1252 : AnsiCodePageOf(language, territory, modifier);
  return {SettingName(codePage), language};
}

LocaleSetting LocaleFromEnvironment() {
  return LocaleFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::string LanguageOnly(std::string_view localeName) {
  std::string language;
  for (const char c : localeName) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    language += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return language;
}

bool HasTurkicCaseRules(std::string_view language) { return language == "tr" || language == "az"; }

}  // namespace qem

#pragma once
// The names by which users and locales refer to code pages, and the code
// pages this program supports. Shared by every platform's MakeCodePage and by
// the locale reader, so that all of them accept the same names.

#include <string>
#include <string_view>
#include <vector>

namespace qem {

inline constexpr int kUtf8CodePage = 65001;

// The code page number for a name, or 0 when the name is not known. Case,
// '-', '_' and blanks are ignored: "1252", "cp1252", "windows-1252",
// "utf-8", "utf8", "shift_jis", "sjis", "gbk", "euc-kr", "big5", "koi8-r",
// "koi8-u", "cp866", "iso-8859-5", "iso8859-15", "tis-620" ...
int CodePageNumber(std::string_view name);

// True for the single-byte, double-byte and UTF-8 code pages supported here.
bool IsSupportedCodePage(int number);

// True for 932, 936, 949 and 950.
bool IsDoubleByteCodePage(int number);

// A readable name that CodePageNumber() maps back to `number`:
// "windows-1251", "shift_jis", "gbk", "euc-kr", "big5", "utf-8", "koi8-r",
// "cp866", "iso-8859-5".
std::string CodePageName(int number);

struct CodePageNames {
  int number;
  std::vector<std::string> names;  // CodePageName(number) first, then the other spellings
};

// Every supported code page with the names CodePageNumber() takes for it
// (besides the bare number and the spellings that differ only in case, '-',
// '_' and blanks), in the order of the numbers.
std::vector<CodePageNames> SupportedCodePageNames();

}  // namespace qem

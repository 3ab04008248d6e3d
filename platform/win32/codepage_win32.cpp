// Code pages over the Windows API. The system's ANSI code page uses the
// ANSI calls (CharUpperBuffA, CompareStringA); any other code page goes
// through UTF-16 (MultiByteToWideChar, CharUpperBuffW, CompareStringW) so
// that its bytes are never read as ANSI text.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/codepage_names.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/utf8_case.h"
#include "platform/win32/wide_text.h"

namespace qem {
namespace {

std::wstring LocaleNameFor(const std::string& language) {
  if (language == "tr") return L"tr-TR";
  if (language == "az") return L"az-Latn-AZ";
  return std::wstring(language.begin(), language.end());
}

CodePage::Kind KindOf(UINT number) {
  if (number == CP_UTF8) return CodePage::Kind::Utf8;
  CPINFO info{};
  if (!GetCPInfo(number, &info)) throw Error(ErrorKind::UnknownCodePage, "Unknown code page");
  if (info.MaxCharSize == 1) return CodePage::Kind::SingleByte;
  if (info.MaxCharSize == 2) return CodePage::Kind::DoubleByte;
  throw Error(ErrorKind::UnknownCodePage, "Unsupported code page");  // UTF-7, ISO-2022 and the like
}

class WindowsCodePage final : public CodePage {
 public:
  WindowsCodePage(UINT number, const std::string& language)
      : CodePage(static_cast<int>(number), CodePageName(static_cast<int>(number)), language,
                 KindOf(number)),
        number_(number),
        ansi_(number == GetACP()),
        // The Turkic languages get the locale's linguistic casing.
        linguistic_(HasTurkicCaseRules(language)),
        localeName_(LocaleNameFor(language)) {
    if (kind() == Kind::DoubleByte) {
      for (int b = 0x80; b <= 0xFF; ++b) {
        const auto byte = static_cast<BYTE>(b);
        setLeadByte(byte, ansi_ ? IsDBCSLeadByte(byte) != 0 : IsDBCSLeadByteEx(number, byte) != 0);
      }
    }
    if (kind() == Kind::SingleByte) {
      std::array<unsigned char, 256> table{};
      for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        upperChar(&c, 1);
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(c);
      }
      setUpperTable(table);
    }
  }

  void upperInPlace(char* data, std::size_t size) const override {
    if (kind() == Kind::Utf8) return UpperUtf8InPlace(data, size, linguistic_);
    if (const auto* table = upperTable()) {
      for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((*table)[static_cast<unsigned char>(data[i])]);
      }
      return;
    }
    const std::string_view text(data, size);
    for (std::size_t pos = 0; pos < size;) {
      const std::size_t length = charLength(text, pos);
      const auto lead = static_cast<unsigned char>(data[pos]);
      if (lead >= 0x80 || (linguistic_ && lead >= 'a' && lead <= 'z')) {
        upperChar(data + pos, length);
      } else if (lead >= 'a' && lead <= 'z') {
        data[pos] = static_cast<char>(lead - 'a' + 'A');  // what every code page does to ASCII
      }
      pos += length;
    }
  }

  void lowerInPlace(char* data, std::size_t size) const override {
    if (kind() == Kind::Utf8) return LowerUtf8InPlace(data, size, linguistic_);
    const std::string_view text(data, size);
    for (std::size_t pos = 0; pos < size;) {
      const std::size_t length = charLength(text, pos);
      lowerChar(data + pos, length);
      pos += length;
    }
  }

  bool equalIgnoreCase(std::string_view a, std::string_view b) const override {
    // The system would read a byte that is no character as its default
    // character, so that different such bytes compared equal. Text holding
    // them is compared character by character, those bytes as they are.
    if (!isValidText(a) || !isValidText(b)) return equalCharByChar(a, b);
    return compareEqual(a, b);
  }

  std::string toUtf8(std::string_view bytes) const override {
    return BytesToUtf8(number_, *this, bytes);
  }
  std::string fromUtf8(std::string_view utf8) const override { return Utf8ToBytes(number_, utf8); }

 private:
  // Upper-cases the one character in data[0, length) when its upper-case
  // form exists in this code page with the same length; otherwise leaves it.
  // Invalid sequences are never touched (the system would put its default
  // character in their place).
  void upperChar(char* data, std::size_t length) const {
    const std::string_view original(data, length);
    const std::wstring wide = ToWide(number_, original, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return;
    std::wstring expected = wide;
    // A character without an upper-case form keeps its bytes, even where the
    // system would write it back under another code of the same character
    // (the duplicated NEC and IBM characters of code page 932).
    if (!UpperWide(expected) || expected == wide) return;
    std::string upper;
    if (ansi_ && !linguistic_) {
      upper.assign(original);
      if (CharUpperBuffA(upper.data(), static_cast<DWORD>(length)) != length) return;
    } else {
      std::wstring wideUpper = wide;
      if (!UpperWide(wideUpper)) return;
      upper = FromWideExact(number_, wideUpper);
    }
    // Accept only a character that reads back as the true upper-case form.
    if (upper.size() != length) return;
    if (ToWide(number_, upper, MB_ERR_INVALID_CHARS) != expected) return;
    upper.copy(data, length);
  }

  // Lower-cases the one character in data[0, length) by the system's rules
  // when its lower-case form has the same length here; otherwise leaves it.
  void lowerChar(char* data, std::size_t length) const {
    const std::string_view original(data, length);
    const std::wstring wide = ToWide(number_, original, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return;
    std::wstring lower = wide;
    if (linguistic_) {
      std::wstring out(wide.size(), L'\0');
      const int n =
          LCMapStringEx(localeName_.c_str(), LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, wide.data(),
                        IntLength(wide), out.data(), IntLength(out), nullptr, nullptr, 0);
      if (n != IntLength(wide)) return;
      lower = std::move(out);
    } else {
      CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    }
    if (lower == wide) return;
    const std::string bytes = FromWideExact(number_, lower);
    if (bytes.size() != length || ToWide(number_, bytes, MB_ERR_INVALID_CHARS) != lower) return;
    bytes.copy(data, length);
  }

  bool compareEqual(std::string_view a, std::string_view b) const {
    if (ansi_ && !linguistic_) {
      return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), IntLength(a), b.data(),
                            IntLength(b)) == CSTR_EQUAL;
    }
    std::wstring wa = ToWide(number_, a, 0);
    std::wstring wb = ToWide(number_, b, 0);
    // The system's comparison folds case by the root rules; the dotted and
    // dotless i of the language are settled by its own upper-casing first.
    if (linguistic_ && (!UpperWide(wa) || !UpperWide(wb))) return a == b;
    const wchar_t* locale = linguistic_ ? localeName_.c_str() : LOCALE_NAME_USER_DEFAULT;
    return CompareStringEx(locale, NORM_IGNORECASE, wa.data(), IntLength(wa), wb.data(),
                           IntLength(wb), nullptr, nullptr, 0) == CSTR_EQUAL;
  }

  bool isValidChar(std::string_view one) const {
    return static_cast<unsigned char>(one[0]) < 0x80 ||
           !ToWide(number_, one, MB_ERR_INVALID_CHARS).empty();
  }

  bool isValidText(std::string_view text) const {
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t length = charLength(text, pos);
      if (!isValidChar(text.substr(pos, length))) return false;
      pos += length;
    }
    return true;
  }

  bool equalCharByChar(std::string_view a, std::string_view b) const {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      const std::string_view ca = a.substr(i, charLength(a, i));
      const std::string_view cb = b.substr(j, charLength(b, j));
      const bool validA = isValidChar(ca), validB = isValidChar(cb);
      if (validA != validB) return false;
      if (validA ? !compareEqual(ca, cb) : ca != cb) return false;
      i += ca.size();
      j += cb.size();
    }
    return i == a.size() && j == b.size();
  }

  bool UpperWide(std::wstring& wide) const {
    if (!linguistic_) {
      CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
      return true;
    }
    std::wstring out(wide.size(), L'\0');
    const int n =
        LCMapStringEx(localeName_.c_str(), LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, wide.data(),
                      IntLength(wide), out.data(), IntLength(out), nullptr, nullptr, 0);
    if (n != IntLength(wide)) return false;
    wide = std::move(out);
    return true;
  }

  UINT number_;
  bool ansi_;
  bool linguistic_;
  std::wstring localeName_;
};

// The language part of the user's locale name ("ru-RU" -> "ru").
std::string UserLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  std::string ascii;
  for (const wchar_t* p = name; *p != L'\0'; ++p) {
    if (*p > 0x7F) return {};
    ascii += static_cast<char>(*p);
  }
  return LanguageOnly(ascii);
}

}  // namespace

std::unique_ptr<CodePage> MakeCodePage(std::string_view name, std::string_view language) {
  const int number = CodePageNumber(name);
  if (!IsSupportedCodePage(number)) {
    throw Error(ErrorKind::UnknownCodePage, "Unknown code page: " + std::string(name));
  }
  if (!IsValidCodePage(static_cast<UINT>(number))) {
    throw Error(ErrorKind::UnknownCodePage, "Code page not installed: " + std::string(name));
  }
  return std::make_unique<WindowsCodePage>(static_cast<UINT>(number), LanguageOnly(language));
}

std::unique_ptr<CodePage> UserCodePage() {
  const UINT ansi = GetACP();
  if (!IsSupportedCodePage(static_cast<int>(ansi))) {
    throw Error(ErrorKind::UnknownCodePage, "Unsupported ANSI code page " + std::to_string(ansi));
  }
  return std::make_unique<WindowsCodePage>(ansi, UserLanguage());
}

}  // namespace qem

#include "platform/icu/unicode_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <stdexcept>

namespace qem::icu_detail {

UChar32 DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  length = 1;
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  UChar32 value = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  if (pos + need > text.size()) return -1;
  for (std::size_t i = 1; i < need; ++i) {
    const unsigned char b = byte(pos + i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return -1;
    value = (value << 6) | (b & 0x3F);
  }
  length = need;
  return value;
}

std::size_t Utf8Length(UChar32 codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

void AppendUtf8(std::string& out, UChar32 codePoint) {
  const auto put = [&](UChar32 value) { out += static_cast<char>(value); };
  switch (Utf8Length(codePoint)) {
    case 1:
      put(codePoint);
      break;
    case 2:
      put(0xC0 | (codePoint >> 6));
      put(0x80 | (codePoint & 0x3F));
      break;
    case 3:
      put(0xE0 | (codePoint >> 12));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
      break;
    default:
      put(0xF0 | (codePoint >> 18));
      put(0x80 | ((codePoint >> 12) & 0x3F));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
      break;
  }
}

bool IsTurkic(std::string_view language) { return language == "tr" || language == "az"; }

UChar32 SimpleUpper(UChar32 codePoint, bool turkic) {
  if (turkic && codePoint == 'i') return 0x130;  // LATIN CAPITAL LETTER I WITH DOT ABOVE
  return u_toupper(codePoint);
}

icu::UnicodeString CaselessKey(const icu::UnicodeString& text, bool turkic) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data not available");
  icu::UnicodeString key = nfc->normalize(text, status);
  if (U_FAILURE(status)) key = text;
  key.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
  return key;
}

}  // namespace qem::icu_detail

/*
 * Applies case rules to UTF-8 text, passing the Turkic choice made at construction to the shared
 * case helpers and to the comparison keys.
 */
#include "platform/icu/utf8_codepage.h"

#include <unicode/unistr.h>

#include "platform/codepage_names.h"
#include "platform/icu/unicode_text.h"
#include "platform/locale.h"
#include "platform/utf8_case.h"

namespace qem::icu_detail {

// The parameter has been moved into the base class by the time turkic_ is set, so the language is
// read back through this->language().
Utf8CodePage::Utf8CodePage(std::string language)
    : CodePage(kUtf8CodePage, "utf-8", std::move(language), Kind::Utf8),
      turkic_(HasTurkicCaseRules(this->language())) {}

void Utf8CodePage::upperInPlace(char* data, std::size_t size) const {
  UpperUtf8InPlace(data, size, turkic_);
}

void Utf8CodePage::lowerInPlace(char* data, std::size_t size) const {
  LowerUtf8InPlace(data, size, turkic_);
}

bool Utf8CodePage::equalIgnoreCase(std::string_view a, std::string_view b) const {
  if (a == b) return true;
  auto unicode = [](std::string_view text) {
    icu::UnicodeString out;
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t length = 1;
      const UChar32 codePoint = DecodeUtf8(text, pos, length);
      if (codePoint >= 0) {
        out.append(codePoint);
      } else {
        // A stray byte 0xE9 becomes U+DCE9 and so differs from a well-formed U+00E9.
        out.append(static_cast<UChar>(kRawByteCompareBase + static_cast<unsigned char>(text[pos])));
      }
      pos += length;
    }
    return out;
  };
  // Sizes prove nothing here: U+00E9 takes two bytes, "e" with U+0301 three, yet their NFC forms
  // are equal.
  return CaselessKey(unicode(a), turkic_) == CaselessKey(unicode(b), turkic_);
}

}  // namespace qem::icu_detail

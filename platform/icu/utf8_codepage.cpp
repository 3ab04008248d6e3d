/*
 * Changes the case of UTF-8 text in place and compares texts without regard to case. The
 * constructor fills a table of upper-case forms below U+0800; upperInPlace reads it and asks
 * SimpleUpper for higher code points, while lowerInPlace looks up each form as it goes. Both leave
 * a character alone when its other form needs a different number of bytes, a limit equalIgnoreCase
 * does not have because it compares folded copies.
 */
#include "platform/icu/utf8_codepage.h"

#include <unicode/unistr.h>

#include "platform/codepage_names.h"
#include "platform/icu/unicode_text.h"
#include "platform/locale.h"

namespace qem::icu_detail {
namespace {

// Writes the encoding of `codePoint` over the `length` bytes at `out`.
void WriteUtf8(unsigned char* out, UChar32 codePoint, std::size_t length) {
  // Callers check first that the encoding takes exactly `length` bytes; the loop copies that many
  // without looking at its size.
  std::string encoded;
  AppendUtf8(encoded, codePoint);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(encoded[i]);
}

}  // namespace

// The parameter has been moved into the base by the time turkic_ is set, so the language is read
// back from there.
Utf8CodePage::Utf8CodePage(std::string language)
    : CodePage(kUtf8CodePage, "utf-8", std::move(language), Kind::Utf8),
      turkic_(HasTurkicCaseRules(this->language())) {
  for (UChar32 c = 0; c < 0x800; ++c) {
    const UChar32 upper = SimpleUpper(c, turkic_);
    const bool sameLength = Utf8Length(upper) == Utf8Length(c);
    shortUpper_[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(sameLength ? upper : c);
  }
}

void Utf8CodePage::upperInPlace(char* data, std::size_t size) const {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  const std::string_view text(data, size);
  for (std::size_t pos = 0; pos < size;) {
    if (bytes[pos] < 0x80) {
      bytes[pos] = static_cast<unsigned char>(shortUpper_[bytes[pos]]);
      ++pos;
      continue;
    }
    std::size_t length = 1;
    const UChar32 codePoint = DecodeUtf8(text, pos, length);
    if (codePoint >= 0) {
      UChar32 upper = codePoint < 0x800 ? shortUpper_[static_cast<std::size_t>(codePoint)]
                                        : SimpleUpper(codePoint, turkic_);
      if (upper != codePoint && Utf8Length(upper) == length) WriteUtf8(bytes + pos, upper, length);
    }
    pos += length;
  }
}

void Utf8CodePage::lowerInPlace(char* data, std::size_t size) const {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  const std::string_view text(data, size);
  for (std::size_t pos = 0; pos < size;) {
    std::size_t length = 1;
    const UChar32 codePoint = DecodeUtf8(text, pos, length);
    if (codePoint >= 0) {
      const UChar32 lower = SimpleLower(codePoint, turkic_);
      // The Kelvin sign U+212A, three bytes, stays as it is because its lower case k takes one.
      if (lower != codePoint && Utf8Length(lower) == length) WriteUtf8(bytes + pos, lower, length);
    }
    pos += length;
  }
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
        out.append(static_cast<UChar>(kRawByteCompareBase + static_cast<unsigned char>(text[pos])));
      }
      pos += length;
    }
    return out;
  };
  // Full folding may lengthen a text: U+00DF becomes ss and so equals "SS".
  return CaselessKey(unicode(a), turkic_) == CaselessKey(unicode(b), turkic_);
}

}  // namespace qem::icu_detail

#pragma once
// Unicode helpers shared by the ICU code pages: UTF-8 decoding that treats
// every byte of an ill-formed sequence as a character of its own, the
// escapes that carry raw bytes through Unicode, and the case rules.

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qem::icu_detail {

// A byte that is not (part of) a character of the code page is shown as the
// private-use code point U+F0000 + byte. No supported single- or double-byte
// code page maps anything into plane 15, so on the way back these code
// points can only mean raw bytes.
inline constexpr UChar32 kRawByteDisplayBase = 0xF0000;

// For comparisons, raw bytes become lone low surrogates U+DC00 + byte: no
// well-formed text contains them, so they equal nothing but the same byte.
inline constexpr UChar kRawByteCompareBase = 0xDC00;

// The code point of the well-formed UTF-8 sequence at text[pos] (shortest
// form, no surrogates, at most U+10FFFF) and its length; -1 and length 1 for
// any other byte.
UChar32 DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length);

void AppendUtf8(std::string& out, UChar32 codePoint);
std::size_t Utf8Length(UChar32 codePoint);

// "tr" and "az" have their own dotted and dotless i.
bool IsTurkic(std::string_view language);

// The simple (one code point to one code point) upper-case mapping, with the
// Turkic i -> U+0130.
UChar32 SimpleUpper(UChar32 codePoint, bool turkic);

// The full case folding of the NFC form, the key for comparing without case.
icu::UnicodeString CaselessKey(const icu::UnicodeString& text, bool turkic);

}  // namespace qem::icu_detail

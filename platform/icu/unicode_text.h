#pragma once
// Unicode helpers shared by the ICU code pages: UTF-8 decoding that treats
// every byte of an ill-formed sequence as a character of its own, the
// escapes that carry raw bytes through Unicode, and the case rules.

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace qem::icu_detail {

// A byte that is not (part of) a character of the code page is shown as the
// private-use code point U+F0000 + byte. No supported single- or double-byte
// code page maps anything into plane 15, so on the way back these code
// points can only mean raw bytes.
inline constexpr UChar32 kRawByteDisplayBase = 0xF0000;

// For comparisons, raw bytes become lone low surrogates U+DC00 + byte: no
// well-formed text contains them, so they equal nothing but the same byte.
inline constexpr UChar kRawByteCompareBase = 0xDC00;

using qem::AppendUtf8;
using qem::DecodeUtf8;
using qem::Utf8Length;

// "tr" and "az" have their own dotted and dotless i.
bool IsTurkic(std::string_view language);

// The simple (one code point to one code point) upper-case mapping, with the
// Turkic i -> U+0130.
UChar32 SimpleUpper(UChar32 codePoint, bool turkic);
// The simple lower-case mapping, with the Turkic I -> U+0131 and U+0130 -> i.
UChar32 SimpleLower(UChar32 codePoint, bool turkic);

// The full case folding of the NFC form, the key for comparing without case.
icu::UnicodeString CaselessKey(const icu::UnicodeString& text, bool turkic);

}  // namespace qem::icu_detail

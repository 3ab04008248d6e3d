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

// For comparisons, raw bytes become lone low surrogates U+DC00 + byte: no
// well-formed text contains them, so they equal nothing but the same byte.
inline constexpr UChar kRawByteCompareBase = 0xDC00;

using qem::AppendUtf8;
using qem::DecodeUtf8;
using qem::kRawByteDisplayBase;
using qem::Utf8Length;

// The simple (one code point to one code point) upper-case mapping, with the
// Turkic i -> U+0130.
UChar32 SimpleUpper(UChar32 codePoint, bool turkic);
// The simple lower-case mapping, with the Turkic I -> U+0131 and U+0130 -> i.
UChar32 SimpleLower(UChar32 codePoint, bool turkic);

// The full case folding of the NFC form, the key for comparing without case.
icu::UnicodeString CaselessKey(const icu::UnicodeString& text, bool turkic);

}  // namespace qem::icu_detail

#pragma once
// Conversions between a code page's bytes and UTF-16 or UTF-8 over the
// Windows API, as the code page objects need them.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem {

// A length as the API takes it (texts here stay far below 2 GiB).
template <typename Text>
int IntLength(const Text& text) {
  return static_cast<int>(text.size());
}

// `bytes` in UTF-16, or "" when they do not convert (with
// MB_ERR_INVALID_CHARS: when they hold an invalid sequence).
std::wstring ToWide(UINT codePage, std::string_view bytes, DWORD flags);

// `wide` in the code page, or "" when some character has no exact form
// there (no best-fit substitutes, no default character).
std::string FromWideExact(UINT codePage, std::wstring_view wide);

// Lossless display forms: every character that converts exactly becomes its
// UTF-8 form; any other byte b becomes the private-use code point U+F0000 + b,
// which Utf8ToBytes turns back into b. UTF-8 text stays as it is.
std::string BytesToUtf8(UINT codePage, const CodePage& chars, std::string_view bytes);
std::string Utf8ToBytes(UINT codePage, std::string_view utf8);

}  // namespace qem

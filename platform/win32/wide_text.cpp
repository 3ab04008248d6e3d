/*
 * Moves text between a code page's bytes, UTF-16 and UTF-8, passing through UTF-16 whenever the
 * code page is not UTF-8. BytesToUtf8 cuts the bytes into characters with charLength and sends
 * each through ToWide and back through FromWideExact, to learn whether it survives unchanged.
 * Utf8ToBytes goes the other way, one code point at a time. Both helpers report failure as an
 * empty string, which the callers test for.
 */
#include "platform/win32/wide_text.h"

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace qem {

std::wstring ToWide(UINT codePage, std::string_view bytes, DWORD flags) {
  if (bytes.empty()) return {};
  // The first call has no buffer and just returns the size needed. The length is passed
  // explicitly, so no terminator is counted.
  const int size = MultiByteToWideChar(codePage, flags, bytes.data(), IntLength(bytes), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), IntLength(bytes), wide.data(), size);
  return wide;
}

std::string FromWideExact(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const bool utf8 = codePage == CP_UTF8;
  // The API rejects a used-default pointer for CP_UTF8, so there a lone surrogate has to fail
  // through the flag instead.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int size = WideCharToMultiByte(codePage, flags, wide.data(), IntLength(wide), nullptr, 0,
                                       nullptr, usedDefaultOut);
  if (size <= 0 || usedDefault) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), IntLength(wide), bytes.data(), size, nullptr,
                      usedDefaultOut);
  return bytes;
}

std::string BytesToUtf8(UINT codePage, const CodePage& chars, std::string_view bytes) {
  if (codePage == CP_UTF8) return std::string(bytes);  // UTF-8 text is shown as it is
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = chars.charLength(bytes, pos);
    const std::string_view one = bytes.substr(pos, length);
    const std::wstring wide = ToWide(codePage, one, MB_ERR_INVALID_CHARS);
    // Only a character that converts back to the same bytes is shown as itself.
    const bool exact = !wide.empty() && FromWideExact(codePage, wide) == one;
    if (exact) {
      out += FromWideExact(CP_UTF8, wide);
    } else {
      // Byte 0x81 becomes U+F0081; without the unsigned cast it would be negative and land below
      // the base.
      for (const char b : one) AppendUtf8(out, kRawByteDisplayBase + static_cast<unsigned char>(b));
    }
    pos += length;
  }
  return out;
}

std::string Utf8ToBytes(UINT codePage, std::string_view utf8) {
  if (codePage == CP_UTF8) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t length = 1;
    const std::int32_t c = DecodeUtf8(utf8, pos, length);
    pos += length;
    if (c < 0) {
      out += '?';  // not UTF-8 at all
    } else if (c >= kRawByteDisplayBase && c <= kRawByteDisplayBase + 0xFF) {
      out += static_cast<char>(c - kRawByteDisplayBase);
    } else {
      // pos has already moved past the character, so it starts at pos - length.
      const std::wstring wide = ToWide(CP_UTF8, utf8.substr(pos - length, length), 0);
      const std::string bytes = FromWideExact(codePage, wide);
      out += bytes.empty() ? std::string("?") : bytes;
    }
  }
  return out;
}

}  // namespace qem

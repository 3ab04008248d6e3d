#pragma once
// UTF-8 decoding and encoding, shared by the code pages of every platform.
// Only well-formed sequences are characters; every other byte stands alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qem {

// In display text (CodePage::ToUtf8) a byte that is no character of its
// code page, or of a character that does not convert exactly, becomes the
// private-use code point U+F0000 + byte. No supported code page maps
// anything into plane 15, so on the way back (FromUtf8) these code points
// can only mean raw bytes.
inline constexpr std::int32_t kRawByteDisplayBase = 0xF0000;

// The code point of the well-formed UTF-8 sequence at text[pos] (shortest
// form, no surrogates, at most U+10FFFF), its byte count in `length`; -1 and
// a length of 1 for any other byte.
inline std::int32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  length = 1;
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  std::int32_t value = 0;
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
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return -1;
    value = (value << 6) | (b & 0x3F);
  }
  length = need;
  return value;
}

// Bytes the UTF-8 form of a code point takes.
constexpr std::size_t Utf8Length(std::int32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

inline void AppendUtf8(std::string& out, std::int32_t codePoint) {
  const auto put = [&](std::int32_t value) { out += static_cast<char>(value); };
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

}  // namespace qem

/*
 * Implements the shared, non-virtual part of a code page, plus a default lower-casing that touches
 * ASCII letters only and that a derived page may override. The walks over text here step by
 * charLength, which is at least 1, so they end.
 */
#include "platform/codepage.h"

#include "platform/utf8.h"

namespace qem {

CodePage::CodePage(int number, std::string name, std::string language, Kind kind)
    : number_(number), name_(std::move(name)), language_(std::move(language)), kind_(kind) {
  if (kind_ == Kind::Utf8) {
    for (int b = 0xC2; b <= 0xF4; ++b) leadBytes_[static_cast<std::size_t>(b)] = true;
  }
}

void CodePage::setUpperTable(const std::array<unsigned char, 256>& table) {
  upperTable_ = table;
  hasUpperTable_ = true;
}

std::size_t CodePage::utf8CharLength(std::string_view text, std::size_t pos) {
  std::size_t length = 1;
  DecodeUtf8(text, pos, length);
  return length;
}

bool CodePage::isTrailByteAt(std::string_view text, std::size_t pos) const {
  if (kind_ == Kind::SingleByte) return false;
  // Character starts are known only by walking from the front, so the cost grows with pos. A
  // two-byte character at 0 moves i from 0 to 2, so pos 1 is a trail byte.
  std::size_t i = 0;
  while (i < pos) i += charLength(text, i);
  return i != pos;
}

void CodePage::lowerInPlace(char* data, std::size_t size) const {
  const std::string_view text(data, size);
  // Stepping by whole characters leaves a trail byte in the range A to Z unchanged.
  for (std::size_t pos = 0; pos < size; pos += charLength(text, pos)) {
    if (data[pos] >= 'A' && data[pos] <= 'Z') data[pos] = static_cast<char>(data[pos] - 'A' + 'a');
  }
}

std::string CodePage::upper(std::string_view text) const {
  std::string result(text);
  upperInPlace(result.data(), result.size());
  return result;
}

}  // namespace qem

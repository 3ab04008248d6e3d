#include "platform/codepage.h"

namespace qem {
namespace {

// Length of a well-formed UTF-8 sequence at text[pos], or 1.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // no overlong forms
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  if (pos + length > text.size()) return 1;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 1;
  }
  return length;
}

}  // namespace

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

std::size_t CodePage::charLength(std::string_view text, std::size_t pos) const {
  switch (kind_) {
    case Kind::SingleByte:
      return 1;
    case Kind::DoubleByte:
      return (leadBytes_[static_cast<unsigned char>(text[pos])] && pos + 1 < text.size()) ? 2 : 1;
    case Kind::Utf8:
      return Utf8SequenceLength(text, pos);
  }
  return 1;
}

bool CodePage::isTrailByteAt(std::string_view text, std::size_t pos) const {
  if (kind_ == Kind::SingleByte) return false;
  std::size_t i = 0;
  while (i < pos) i += charLength(text, i);
  return i != pos;
}

std::string CodePage::upper(std::string_view text) const {
  std::string result(text);
  upperInPlace(result.data(), result.size());
  return result;
}

}  // namespace qem

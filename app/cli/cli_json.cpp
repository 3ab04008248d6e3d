/*
 * Appends single JSON fields to a string the caller owns, leaving commas between fields and the
 * braces to the caller. For text, AppendDecoded goes through the bytes one code point at a time,
 * has AppendEscaped write each, and reports whether all of them decoded; AppendJsonText adds the
 * hexadecimal field only when they did not.
 */
#include "app/cli/cli_json.h"

#include "platform/utf8.h"

namespace qem::cli {
namespace {

constexpr std::int32_t kReplacementCharacter = 0xFFFD;

// Expects a code point that is not negative: a negative one would index kHex out of bounds, so
// AppendDecoded replaces those first.
void AppendEscaped(std::string& out, std::int32_t codePoint) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (codePoint) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (codePoint < 0x20) {
    out += "\\u00";
    out += kHex[codePoint >> 4];
    out += kHex[codePoint & 15];
    return;
  }
  AppendUtf8(out, codePoint);
}

// Appends the JSON string's contents; false when some byte did not decode.
bool AppendDecoded(std::string& out, std::string_view bytes, const CodePage* codePage) {
  const bool raw = codePage == nullptr || codePage->kind() == CodePage::Kind::Utf8;
  const std::string display = raw ? std::string() : codePage->toUtf8(bytes);
  // A view into `display` or the caller's bytes, so `display` has to live as long as the loop.
  const std::string_view utf8 = raw ? bytes : std::string_view(display);
  bool whole = true;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    std::int32_t codePoint = DecodeUtf8(utf8, at, length);
    // Display text marks the bytes a code page has no character for so.
    const bool rawByte = codePoint < 0 || (!raw && codePoint >= kRawByteDisplayBase &&
                                           codePoint <= kRawByteDisplayBase + 0xFF);
    if (rawByte) {
      codePoint = kReplacementCharacter;
      whole = false;
    }
    AppendEscaped(out, codePoint);
    at += length;
  }
  return whole;
}

}  // namespace

void AppendJsonText(std::string& out, std::string_view name, std::string_view bytes,
                    const CodePage* codePage) {
  out += '"';
  out += name;
  out += "\":\"";
  const bool whole = AppendDecoded(out, bytes, codePage);
  out += '"';
  if (whole) return;
  static constexpr char kHex[] = "0123456789abcdef";
  out += ",\"";
  out += name;
  out += "_bytes\":\"";
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and its shift a bad index;
    // unsigned, it gives "e9".
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, std::string_view name, std::uint64_t value) {
  out += '"';
  out += name;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace qem::cli

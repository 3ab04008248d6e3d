#pragma once
// The reading, pane and conversion rules written the plain way, step by step,
// as the yardstick that tests and fuzz targets hold the real code against.
// Slow on purpose: no shortcuts, no tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace qem::reference {

// Collect bytes up to CR, LF or NUL; step over CR, then over an LF after it;
// go on while the current byte is neither NUL nor the end.
inline std::vector<std::string> SplitIntoLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != '\0') {
    std::string line;
    while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n' && bytes[pos] != '\0') {
      line += bytes[pos++];
    }
    lines.push_back(line);
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

// CR LF stays, a lone CR or LF becomes CR LF, the byte after a lead byte is
// never a break, and the text ends at the first NUL.
inline std::string NormalisePaneText(std::string_view bytes, const CodePage& codePage) {
  std::string text;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != '\0') {
    const std::size_t length = codePage.charLength(bytes, pos);
    if (length > 1) {
      for (std::size_t i = 0; i < length && bytes[pos] != '\0'; ++i) text += bytes[pos++];
      continue;
    }
    const char byte = bytes[pos++];
    if (byte == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
      text += "\r\n";
      ++pos;
    } else if (byte == '\r' || byte == '\n') {
      text += "\r\n";
    } else {
      text += byte;
    }
  }
  return text;
}

// The pieces between CR LF breaks, less the last one when it is empty.
inline std::vector<std::string> PaneLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t brk = text.find("\r\n", start);
    if (brk == std::string_view::npos) break;
    lines.emplace_back(text.substr(start, brk - start));
    start = brk + 2;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The first character start at which the pattern follows byte for byte.
inline std::size_t FindSubstring(std::string_view text, std::string_view pattern,
                                 const CodePage& codePage) {
  if (pattern.empty() || text.empty()) return std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size(); pos += codePage.charLength(text, pos)) {
    if (text.substr(pos, pattern.size()) == pattern) return pos;
  }
  return std::string_view::npos;
}

struct Entry {
  std::string key;
  std::string replacement;
};

// Before and after the first separator; without one, an empty key and the
// line less its first two characters.
inline Entry SplitDictionaryLine(std::string_view line, const CodePage& codePage) {
  const std::size_t sep = reference::FindSubstring(line, " - ", codePage);
  if (sep != std::string_view::npos) {
    return {std::string(line.substr(0, sep)), std::string(line.substr(sep + 3))};
  }
  std::size_t skip = 0;
  for (int i = 0; i < 2 && skip < line.size(); ++i) skip += codePage.charLength(line, skip);
  return {"", std::string(line.substr(skip))};
}

// The replace-all loop as described: upper-case both, find in what is left,
// cut, and drop as many bytes as the key has from both copies. What is left
// is tracked by its start rather than erased, to stay linear.
inline std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view key,
                                        std::string_view replacement, const CodePage& codePage) {
  const std::string upperText = codePage.upper(text);
  const std::string pattern = codePage.upper(key);
  std::string result;
  std::size_t rest = 0;  // where both copies now begin
  while (rest < text.size()) {
    const std::string_view upper = std::string_view(upperText).substr(rest);
    const std::size_t at = reference::FindSubstring(upper, pattern, codePage);
    if (at == std::string::npos) {
      result += text.substr(rest);
      break;
    }
    result += text.substr(rest, at);
    result += replacement;
    rest += std::min(upper.size(), at + key.size());
  }
  return result;
}

}  // namespace qem::reference

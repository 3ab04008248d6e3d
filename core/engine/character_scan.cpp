#include "core/engine/character_scan.h"

#include <string>

namespace qem {
namespace {

constexpr std::size_t kMostSymbols = 255;

bool IsContinuation(unsigned byte) { return (byte & 0xC0) == 0x80; }

// The length of the character at text[at] as the scan reads it: two for a
// lead byte and the byte after it (in UTF-8 a well-formed pair), else one.
std::size_t CharacterLength(const CodePage& codePage, std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return 1;
  const auto b = static_cast<unsigned char>(text[at]);
  const auto next = static_cast<unsigned char>(text[at + 1]);
  if (codePage.kind() == CodePage::Kind::Utf8) {
    return b >= 0xC2 && b <= 0xDF && IsContinuation(next) ? 2 : 1;
  }
  return codePage.isLeadByte(b) ? 2 : 1;
}

// Whether a key's characters are all of one or two bytes and none reaches
// past its end: every byte of a UTF-8 key ASCII or in a two-byte sequence,
// no lead byte last in a double-byte one.
bool WholeCharacters(const CodePage& codePage, std::string_view key) {
  for (std::size_t at = 0; at < key.size();) {
    const auto b = static_cast<unsigned char>(key[at]);
    const std::size_t length = CharacterLength(codePage, key, at);
    if (codePage.kind() == CodePage::Kind::Utf8 ? length == 1 && b >= 0x80
                                                : length == 1 && codePage.isLeadByte(b)) {
      return false;
    }
    at += length;
  }
  return true;
}

// A character's code: the byte, or the two bytes as one number. Two-byte
// codes start with a lead byte, so they never equal a one-byte code.
std::uint16_t CharacterCode(std::string_view character) {
  std::uint16_t code = 0;
  for (const char c : character) {
    code = static_cast<std::uint16_t>(code << 8 | static_cast<unsigned char>(c));
  }
  return code;
}

}  // namespace

std::unique_ptr<CharacterScan> CharacterScan::Make(const std::vector<std::string_view>& upperKeys,
                                                   const CodePage& codePage,
                                                   const CaseTable& caseTable) {
  if (codePage.kind() == CodePage::Kind::SingleByte) return nullptr;
  // Each distinct character of the keys a symbol, by its code.
  std::vector<std::uint8_t> symbolOf(0x10000, 0);
  std::size_t symbols = 0;
  std::vector<std::string> symbolKeys(upperKeys.size());
  std::vector<std::uint32_t> spans(upperKeys.size());
  for (std::size_t k = 0; k < upperKeys.size(); ++k) {
    const std::string_view key = upperKeys[k];
    if (!WholeCharacters(codePage, key)) return nullptr;
    spans[k] = static_cast<std::uint32_t>(key.size());
    for (std::size_t at = 0; at < key.size();) {
      const std::size_t length = CharacterLength(codePage, key, at);
      std::uint8_t& symbol = symbolOf[CharacterCode(key.substr(at, length))];
      if (symbol == 0) {
        if (symbols == kMostSymbols) return nullptr;
        symbol = static_cast<std::uint8_t>(++symbols);
      }
      symbolKeys[k] += static_cast<char>(symbol);
      at += length;
    }
  }
  auto scan = std::unique_ptr<CharacterScan>(new CharacterScan());
  const bool utf8 = codePage.kind() == CodePage::Kind::Utf8;
  std::vector<std::string_view> patterns(symbolKeys.begin(), symbolKeys.end());
  scan->automaton_ = std::make_unique<KeyAutomaton>(patterns);
  if (scan->automaton_->literalSearch(false) || !BlockScan::Packs(*scan->automaton_)) {
    return nullptr;
  }
  scan->blockScan_ = std::make_unique<BlockScan>(*scan->automaton_, spans);
  // The class of a character of the text: that of its upper-cased form's
  // symbol, 0 when no key holds it. A character whose upper-cased form
  // reads as characters of other lengths would make the keys' characters
  // differ from the text's: then the scan is not used.
  bool lengthsKept = true;
  auto classOf = [&](std::string_view character) -> KeyAutomaton::ByteClass {
    std::string upper(character.size(), '\0');
    caseTable.upper(character, upper.data());
    const auto first = static_cast<unsigned char>(upper[0]);
    lengthsKept = lengthsKept &&
                  (character.size() == 2 ? CharacterLength(codePage, upper, 0) == 2
                                         : !codePage.isLeadByte(first) && (!utf8 || first < 0x80));
    const std::uint8_t symbol = symbolOf[CharacterCode(upper)];
    return symbol == 0 ? 0 : scan->automaton_->classOf(symbol);
  };
  scan->steps_.resize(0x10000);
  for (unsigned b = 0; b < 256; ++b) {
    const char alone[1] = {static_cast<char>(b)};
    // No key holds a lead byte by itself, nor in UTF-8 any byte from 80 up.
    const bool leadAlone = utf8 ? b >= 0x80 : codePage.isLeadByte(static_cast<unsigned char>(b));
    scan->alone_[b] = leadAlone ? 0 : classOf(std::string_view(alone, 1));
    for (unsigned next = 0; next < 256; ++next) {
      const char pair[2] = {static_cast<char>(b), static_cast<char>(next)};
      const std::string_view bytes(pair, 2);
      const std::size_t length = CharacterLength(codePage, bytes, 0);
      const KeyAutomaton::ByteClass c = length == 2 ? classOf(bytes) : scan->alone_[b];
      scan->steps_[b << 8 | next] = static_cast<std::uint16_t>(c << 1 | (length - 1));
    }
  }
  if (!lengthsKept) return nullptr;
  return scan;
}

}  // namespace qem

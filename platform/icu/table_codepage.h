#pragma once
// Single-byte and double-byte code pages, driven by tables built once from
// ICU's conversion data: every character's code point, its upper-case form
// and the way back from Unicode. After construction no ICU converter is used,
// so upper-casing is a table lookup per character.

#include <unicode/umachine.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"

namespace qem::icu_detail {

class TableCodePage final : public CodePage {
 public:
  // `icuName` names the ICU converter. For a double-byte page, `leadBytes`
  // lists the inclusive ranges of its lead bytes.
  struct ByteRange {
    unsigned char first;
    unsigned char last;
  };
  TableCodePage(int number, std::string name, std::string language, const char* icuName,
                std::vector<ByteRange> leadBytes);

  void upperInPlace(char* data, std::size_t size) const override;
  void lowerInPlace(char* data, std::size_t size) const override;
  bool equalIgnoreCase(std::string_view a, std::string_view b) const override;
  std::string toUtf8(std::string_view bytes) const override;
  std::string fromUtf8(std::string_view utf8) const override;

 private:
  static constexpr UChar32 kNoCharacter = -1;

  // The code point of the character at text[pos] of `length` bytes, or
  // kNoCharacter when its bytes are not a character of this page.
  UChar32 codePointOf(std::string_view text, std::size_t pos, std::size_t length) const;
  std::size_t pairIndex(unsigned char lead, unsigned char trail) const {
    return static_cast<std::size_t>(leadIndex_[lead]) * 256 + trail;
  }
  void buildUpperCase(bool turkic);
  bool turkic_ = false;

  std::array<UChar32, 256> single_{};  // characters of one byte
  std::array<unsigned char, 256> singleUpper_{};
  std::array<int, 256> leadIndex_{};  // row of a lead byte in the pair tables
  std::vector<UChar32> pairs_;        // characters of a lead byte and a trail byte
  std::vector<std::uint16_t> pairsUpper_;
  // Code point -> bytes: a value below 256 is one byte, otherwise lead * 256 + trail.
  // A table for the Basic Multilingual Plane (kNoBytes where there is none),
  // a map for the few characters above it.
  static constexpr std::uint16_t kNoBytes = 0xFFFF;
  std::uint16_t bytesOf(UChar32 codePoint) const;
  void addBytes(UChar32 codePoint, std::uint16_t bytes);
  std::vector<std::uint16_t> fromBmp_;
  std::unordered_map<UChar32, std::uint16_t> fromSupplementary_;
};

}  // namespace qem::icu_detail

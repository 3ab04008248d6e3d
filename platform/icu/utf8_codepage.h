#pragma once
// UTF-8 as the program's code page: a well-formed sequence is one character,
// every other byte a character of its own that no rule changes.

#include <array>
#include <cstdint>

#include "platform/codepage.h"

namespace qem::icu_detail {

class Utf8CodePage final : public CodePage {
 public:
  explicit Utf8CodePage(std::string language);

  void upperInPlace(char* data, std::size_t size) const override;
  void lowerInPlace(char* data, std::size_t size) const override;
  bool equalIgnoreCase(std::string_view a, std::string_view b) const override;
  // The text already is UTF-8: the bytes go to the display as they are.
  std::string toUtf8(std::string_view bytes) const override { return std::string(bytes); }
  std::string fromUtf8(std::string_view utf8) const override { return std::string(utf8); }

 private:
  bool turkic_;
  // The upper-case forms of U+0000..U+07FF (one and two bytes), the common case.
  std::array<std::uint16_t, 0x800> shortUpper_{};
};

}  // namespace qem::icu_detail

#pragma once
// UTF-8 as the program's code page: a well-formed sequence is one character,
// every other byte a character of its own that no rule changes. Upper- and
// lower-casing follow the rule both builds share (platform/utf8_case.h);
// comparing without case follows ICU's full case folding.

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
};

}  // namespace qem::icu_detail

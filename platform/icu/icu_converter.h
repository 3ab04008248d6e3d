#pragma once
// A thin owner of an ICU converter that converts one character at a time and
// says exactly when a byte sequence or a code point has no round-trip mapping.

#include <unicode/ucnv.h>

#include <string>
#include <string_view>

namespace qem::icu_detail {

class IcuConverter {
 public:
  // Throws Error(ErrorKind::UnknownCodePage) when ICU has no converter of that name.
  explicit IcuConverter(const char* icuName);
  ~IcuConverter();
  IcuConverter(const IcuConverter&) = delete;
  IcuConverter& operator=(const IcuConverter&) = delete;

  // The one code point that `bytes` decode to, or -1 when they are not
  // exactly one mapped character.
  UChar32 decode(std::string_view bytes);

  // The bytes of `codePoint` through a round-trip mapping (no fallback, no
  // substitution), or "" when the code page has none.
  std::string encode(UChar32 codePoint);

 private:
  UConverter* converter_ = nullptr;
};

}  // namespace qem::icu_detail

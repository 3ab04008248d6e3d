/*
 * Converts one character at a time between code page bytes and a code point, through one ICU
 * converter held for the object's lifetime. The constructor makes that converter strict, and
 * decode and encode rely on this to get a failure status instead of a substitute. Both change the
 * converter's state, so two threads must not share an object without a lock.
 */
#include "platform/icu/icu_converter.h"

#include <unicode/utf16.h>

#include <string>

#include "platform/errors.h"

namespace qem::icu_detail {

IcuConverter::IcuConverter(const char* icuName) {
  UErrorCode status = U_ZERO_ERROR;
  converter_ = ucnv_open(icuName, &status);
  if (U_FAILURE(status) || converter_ == nullptr) {
    // The destructor does not run when the constructor throws, so an opened converter is closed
    // here.
    if (converter_ != nullptr) ucnv_close(converter_);
    throw Error(ErrorKind::UnknownCodePage, std::string("Code page not available: ") + icuName);
  }
  // Stop at the first unmapped or illegal sequence instead of substituting,
  // so that only real mappings are taken.
  ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Fallbacks map one way only; with them encode could return bytes that decode to another
  // character.
  ucnv_setFallback(converter_, false);
}

IcuConverter::~IcuConverter() { ucnv_close(converter_); }

UChar32 IcuConverter::decode(std::string_view bytes) {
  UChar units[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter_);
  const int32_t length = ucnv_toUChars(converter_, units, 8, bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || length <= 0) return -1;
  int32_t index = 0;
  UChar32 codePoint = 0;
  U16_NEXT(units, index, length, codePoint);
  // A surrogate pair counts as one character, but units left over mean several: "AB" gives length
  // 2 and index 1, hence -1.
  if (index != length || U_IS_SURROGATE(codePoint)) return -1;
  return codePoint;
}

std::string IcuConverter::encode(UChar32 codePoint) {
  UChar units[2];
  int32_t unitCount = 0;
  UBool error = false;
  U16_APPEND(units, unitCount, 2, codePoint, error);
  // Set for values outside Unicode, such as the -1 decode returns.
  if (error) return {};
  char bytes[8];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter_);
  const int32_t length = ucnv_fromUChars(converter_, bytes, 8, units, unitCount, &status);
  if (U_FAILURE(status) || length <= 0) return {};
  return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace qem::icu_detail

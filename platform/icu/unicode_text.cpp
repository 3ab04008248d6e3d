/*
 * Maps single code points through ICU's simple case tables and folds whole strings for comparison,
 * with separate handling of the Turkic dotted and dotless i.
 */
#include "platform/icu/unicode_text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <stdexcept>

namespace qem::icu_detail {

UChar32 SimpleUpper(UChar32 codePoint, bool turkic) {
  if (turkic && codePoint == 'i') return 0x130;  // LATIN CAPITAL LETTER I WITH DOT ABOVE
  return u_toupper(codePoint);
}

UChar32 SimpleLower(UChar32 codePoint, bool turkic) {
  if (turkic && codePoint == 'I') return 0x131;  // LATIN SMALL LETTER DOTLESS I
  if (turkic && codePoint == 0x130) return 'i';
  return u_tolower(codePoint);
}

icu::UnicodeString CaselessKey(const icu::UnicodeString& text, bool turkic) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data not available");
  // Composing first lets e followed by U+0301 match U+00E9. If that fails, the text is folded as
  // it came.
  icu::UnicodeString key = nfc->normalize(text, status);
  if (U_FAILURE(status)) key = text;
  key.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
  return key;
}

}  // namespace qem::icu_detail

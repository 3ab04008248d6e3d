#pragma once
// The case rules of UTF-8 text, one table for every build: UTF-8 is this
// program's own addition to the 8-bit code pages, so it is given one rule
// instead of each system's (which differ on title-case digraphs, Greek final
// sigma and the other Greek variant letters, the micro sign and a few
// more). The rule is the simple case mapping of Unicode 15.0, where it keeps
// the character's UTF-8 length (platform/utf8_case_table.inc, made by
// scripts/utf8-case-table/make.sh). The Turkic languages keep i and I, whose
// other cases there (U+0130, U+0131) are two bytes long.

#include <cstddef>
#include <cstdint>

namespace qem {

// A character's upper- or lower-case form by the rule, or the character.
std::int32_t Utf8UpperOf(std::int32_t codePoint, bool turkic);
std::int32_t Utf8LowerOf(std::int32_t codePoint, bool turkic);

// Every well-formed character of the text changed by the rule, in place;
// bytes of ill-formed sequences stay as they are.
void UpperUtf8InPlace(char* data, std::size_t size, bool turkic);
void LowerUtf8InPlace(char* data, std::size_t size, bool turkic);

}  // namespace qem

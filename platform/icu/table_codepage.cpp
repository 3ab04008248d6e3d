/*
 * Implements single-byte and double-byte code pages by table lookup. The constructor asks ICU
 * about each byte and each pair of a lead byte with a second byte, and records the mappings in
 * both directions; the converter is then dropped. The upper-case tables are derived from those two
 * directions, so they are built last. Afterwards the const methods step through text one character
 * at a time, look up its code point and map the result back to bytes. Bytes without a character
 * are kept as they are, or carried through the display conversion as code points set aside for raw
 * bytes.
 */
#include "platform/icu/table_codepage.h"

#include <unicode/unistr.h>

#include "platform/icu/icu_converter.h"
#include "platform/icu/unicode_text.h"
#include "platform/locale.h"

namespace qem::icu_detail {
namespace {

// The length is explicit in both forms, so a zero byte counts; trail bytes are tried from 0 up.
std::string Bytes(unsigned char first) { return std::string(1, static_cast<char>(first)); }
std::string Bytes(unsigned char first, unsigned char second) {
  return {static_cast<char>(first), static_cast<char>(second)};
}

// The code point of `bytes` when it maps to Unicode and back to the same
// bytes. One-way mappings (duplicates such as the two copies of the IBM
// extensions in 932) are left out, so that every character has one encoding
// and the display conversion returns the bytes it was given.
UChar32 RoundTripCodePoint(IcuConverter& converter, const std::string& bytes) {
  const UChar32 codePoint = converter.decode(bytes);
  // This also catches the -1 with which decode reports a failure.
  if (codePoint < 0x80) return -1;  // ASCII belongs to the single bytes below 0x80
  return converter.encode(codePoint) == bytes ? codePoint : -1;
}

// The number of ASCII bytes from text[pos] on.
std::size_t AsciiRun(std::string_view text, std::size_t pos) {
  // Call this only at the start of a character: a trail byte may have an ASCII value, as in 0x83
  // 0x41 in 932, and would be taken for a letter.
  std::size_t end = pos;
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - pos;
}

}  // namespace

TableCodePage::TableCodePage(int number, std::string name, std::string language,
                             const char* icuName, std::vector<ByteRange> leadBytes)
    : CodePage(number, std::move(name), std::move(language),
               leadBytes.empty() ? Kind::SingleByte : Kind::DoubleByte) {
  IcuConverter converter(icuName);
  // One slot for each code point up to U+FFFF lets bytesOf index the table directly.
  fromBmp_.assign(0x10000, kNoBytes);
  int leadCount = 0;
  for (const ByteRange& range : leadBytes) {
    for (int b = range.first; b <= range.last; ++b) {
      setLeadByte(static_cast<unsigned char>(b), true);
      // Lead bytes are numbered without gaps, so pairs_ needs rows only for bytes that are leads.
      // 932 has 31 + 29 = 60 of them, which makes 60 * 256 = 15360 entries.
      leadIndex_[static_cast<std::size_t>(b)] = leadCount++;
    }
  }
  // Every supported page keeps ASCII as it is; taking it as identity also
  // undoes the control-character swaps of some IBM tables.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    UChar32 codePoint = b;
    if (isLeadByte(byte)) {
      // A lead byte alone is no character. One left over at the end of a text is then handled as a
      // raw byte. The lead bytes must already be set for this test.
      codePoint = kNoCharacter;
    } else if (b >= 0x80) {
      codePoint = RoundTripCodePoint(converter, Bytes(byte));
    }
    single_[byte] = codePoint;
    if (codePoint != kNoCharacter) addBytes(codePoint, static_cast<std::uint16_t>(b));
  }
  pairs_.assign(static_cast<std::size_t>(leadCount) * 256, kNoCharacter);
  for (const ByteRange& range : leadBytes) {
    for (int lead = range.first; lead <= range.last; ++lead) {
      for (int trail = 0; trail < 256; ++trail) {
        const auto l = static_cast<unsigned char>(lead);
        const auto t = static_cast<unsigned char>(trail);
        const UChar32 codePoint = RoundTripCodePoint(converter, Bytes(l, t));
        if (codePoint == kNoCharacter) continue;
        pairs_[pairIndex(l, t)] = codePoint;
        // The lead goes into the high byte, so 0x81 0x40 is stored as 0x8140. Pairs are thus at
        // least 256 and single bytes below it, which is how later code tells their lengths apart.
        addBytes(codePoint, static_cast<std::uint16_t>(lead * 256 + trail));
      }
    }
  }
  // The parameter of the same name has been moved from, so the language is read from the base
  // class.
  turkic_ = HasTurkicCaseRules(this->language());
  buildUpperCase(turkic_);
}

void TableCodePage::addBytes(UChar32 codePoint, std::uint16_t bytes) {
  if (codePoint < 0x10000) {
    std::uint16_t& slot = fromBmp_[static_cast<std::size_t>(codePoint)];
    // The first encoding recorded is kept, as emplace does below. Single bytes are added before
    // pairs, so they win over a pair with the same code point.
    if (slot == kNoBytes) slot = bytes;
  } else {
    fromSupplementary_.emplace(codePoint, bytes);
  }
}

std::uint16_t TableCodePage::bytesOf(UChar32 codePoint) const {
  // Negative values must be turned away before they are used as an index.
  if (codePoint < 0) return kNoBytes;
  if (codePoint < 0x10000) return fromBmp_[static_cast<std::size_t>(codePoint)];
  const auto found = fromSupplementary_.find(codePoint);
  return found == fromSupplementary_.end() ? kNoBytes : found->second;
}

void TableCodePage::buildUpperCase(bool turkic) {
  // An upper-case form replaces a character only when it has the same length here.
  auto upperOf = [&](UChar32 codePoint, bool pair, std::uint16_t self) -> std::uint16_t {
    if (codePoint == kNoCharacter) return self;
    const std::uint16_t upper = bytesOf(SimpleUpper(codePoint, turkic));
    // In 1252 the byte 0xB5 (U+00B5) stays, as its capital U+039C is not in that page. The second
    // test keeps a single byte from becoming a pair or the reverse, which would change the length
    // of the text.
    if (upper == kNoBytes || (upper >= 256) != pair) return self;
    return upper;
  };
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    singleUpper_[byte] =
        static_cast<unsigned char>(upperOf(single_[byte], false, static_cast<std::uint16_t>(b)));
  }
  pairsUpper_.resize(pairs_.size());
  for (int lead = 0; lead < 256; ++lead) {
    if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::size_t index =
          pairIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      pairsUpper_[index] =
          upperOf(pairs_[index], true, static_cast<std::uint16_t>(lead * 256 + trail));
    }
  }
  // Double-byte pages publish no table, because applying one byte by byte would also change trail
  // bytes.
  if (kind() == Kind::SingleByte) setUpperTable(singleUpper_);
}

void TableCodePage::upperInPlace(char* data, std::size_t size) const {
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  if (kind() == Kind::SingleByte) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = singleUpper_[bytes[i]];
    return;
  }
  for (std::size_t i = 0; i < size;) {
    const unsigned char b = bytes[i];
    if (!isLeadByte(b)) {
      bytes[i++] = singleUpper_[b];
    } else if (i + 1 < size) {
      // A pair with no character or no usable capital holds its own bytes here, so writing it back
      // changes nothing. In 932 the full-width small a, 0x82 0x81, becomes 0x82 0x60.
      const std::uint16_t upper = pairsUpper_[pairIndex(b, bytes[i + 1])];
      bytes[i] = static_cast<unsigned char>(upper >> 8);
      bytes[i + 1] = static_cast<unsigned char>(upper & 0xFF);
      i += 2;
    } else {
      ++i;  // a lead byte at the very end stands alone and stays
    }
  }
}

void TableCodePage::lowerInPlace(char* data, std::size_t size) const {
  const std::string_view text(data, size);
  for (std::size_t pos = 0; pos < size;) {
    // The view shares the buffer that is being changed, so the length is measured before the
    // character is overwritten.
    const std::size_t length = charLength(text, pos);
    const UChar32 codePoint = codePointOf(text, pos, length);
    const std::uint16_t lower =
        codePoint == kNoCharacter ? kNoBytes : bytesOf(SimpleLower(codePoint, turkic_));
    // Unlike upper-casing, this has no prepared table, so the check for equal length is made for
    // each character.
    if (lower != kNoBytes && (lower >= 256) == (length == 2)) {
      if (length == 2) {
        data[pos] = static_cast<char>(lower >> 8);
        data[pos + 1] = static_cast<char>(lower & 0xFF);
      } else {
        data[pos] = static_cast<char>(lower);
      }
    }
    pos += length;
  }
}

// The length must come from charLength at the same position: 2 promises both a lead byte with a
// row in pairs_ and a byte after it.
UChar32 TableCodePage::codePointOf(std::string_view text, std::size_t pos,
                                   std::size_t length) const {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (length == 1) return single_[lead];
  return pairs_[pairIndex(lead, static_cast<unsigned char>(text[pos + 1]))];
}

bool TableCodePage::equalIgnoreCase(std::string_view a, std::string_view b) const {
  if (a == b) return true;
  auto unicode = [&](std::string_view text) {
    icu::UnicodeString out;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t length = charLength(text, pos);
      const UChar32 codePoint = codePointOf(text, pos, length);
      if (codePoint != kNoCharacter) {
        out.append(codePoint);
      } else {
        for (std::size_t i = 0; i < length; ++i) {
          // Each byte without a character gets a code unit of its own value, so that different
          // unmapped bytes are not turned into the same unit.
          out.append(
              static_cast<UChar>(kRawByteCompareBase + static_cast<unsigned char>(text[pos + i])));
        }
      }
      pos += length;
    }
    return out;
  };
  const bool turkic = HasTurkicCaseRules(language());
  return CaselessKey(unicode(a), turkic) == CaselessKey(unicode(b), turkic);
}

std::string TableCodePage::toUtf8(std::string_view bytes) const {
  std::string out;
  // Only an estimate; the string grows when characters need more, such as a single byte that takes
  // three in UTF-8.
  out.reserve(bytes.size() * 2);
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (const std::size_t run = AsciiRun(bytes, pos); run > 0) {  // ASCII is itself everywhere
      out.append(bytes, pos, run);
      pos += run;
      continue;
    }
    const std::size_t length = charLength(bytes, pos);
    const UChar32 codePoint = codePointOf(bytes, pos, length);
    if (codePoint != kNoCharacter) {
      AppendUtf8(out, codePoint);
    } else {
      for (std::size_t i = 0; i < length; ++i) {
        // An unmapped pair becomes two such code points, one for each byte, and fromUtf8 subtracts
        // the same base to get both bytes back.
        AppendUtf8(out, kRawByteDisplayBase + static_cast<unsigned char>(bytes[pos + i]));
      }
    }
    pos += length;
  }
  return out;
}

std::string TableCodePage::fromUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (const std::size_t run = AsciiRun(utf8, pos); run > 0) {
      out.append(utf8, pos, run);
      pos += run;
      continue;
    }
    std::size_t length = 1;
    const UChar32 codePoint = DecodeUtf8(utf8, pos, length);
    pos += length;
    // Tested before the table lookup, so that raw bytes return unchanged instead of being looked
    // up as characters.
    if (codePoint >= kRawByteDisplayBase && codePoint < kRawByteDisplayBase + 256) {
      out += static_cast<char>(codePoint - kRawByteDisplayBase);
      continue;
    }
    const std::uint16_t encoded = bytesOf(codePoint);
    if (encoded == kNoBytes) {
      out += '?';  // not representable in this code page
    } else if (encoded < 256) {
      out += static_cast<char>(encoded);
    } else {
      out += static_cast<char>(encoded >> 8);
      out += static_cast<char>(encoded & 0xFF);
    }
  }
  return out;
}

}  // namespace qem::icu_detail

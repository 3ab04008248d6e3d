#include "core/engine/case_table.h"

#include <cstring>
#include <string>

#include "platform/utf8.h"

namespace qem {
namespace {

// The code page's upper-casing of each `width`-byte piece of `pieces`, in place.
void UpperEach(const CodePage& codePage, std::string& pieces, std::size_t width) {
  for (std::size_t at = 0; at < pieces.size(); at += width) {
    codePage.upperInPlace(pieces.data() + at, width);
  }
}

// The same in one call, for pieces that each make whole characters (or
// bytes standing alone) whatever stands next to them: a lead byte and its
// trail, or a UTF-8 lead byte and continuation bytes.
void UpperAligned(const CodePage& codePage, std::string& pieces) {
  codePage.upperInPlace(pieces.data(), pieces.size());
}

}  // namespace

CaseTable::CaseTable(const CodePage& codePage) : codePage_(codePage), kind_(codePage.kind()) {
  leadIndex_.fill(-1);
  std::string singles(256, '\0');
  for (int b = 0; b < 256; ++b) singles[static_cast<std::size_t>(b)] = static_cast<char>(b);
  UpperEach(codePage, singles, 1);
  for (int b = 0; b < 256; ++b) {
    single_[static_cast<std::size_t>(b)] =
        static_cast<unsigned char>(singles[static_cast<std::size_t>(b)]);
    lead_[static_cast<std::size_t>(b)] = codePage.isLeadByte(static_cast<unsigned char>(b));
  }
  if (kind_ == CodePage::Kind::DoubleByte) {
    std::string pairs;
    std::int16_t rows = 0;
    for (int lead = 0; lead < 256; ++lead) {
      if (!lead_[static_cast<std::size_t>(lead)]) continue;
      leadIndex_[static_cast<std::size_t>(lead)] = rows++;
      for (int trail = 0; trail < 256; ++trail) {
        pairs += static_cast<char>(lead);
        pairs += static_cast<char>(trail);
      }
    }
    UpperAligned(codePage, pairs);
    pairs_.resize(pairs.size() / 2);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      pairs_[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(pairs[2 * i]) << 8 |
                                             static_cast<unsigned char>(pairs[2 * i + 1]));
    }
  } else if (kind_ == CodePage::Kind::Utf8) {
    std::string two;
    for (int lead = 0xC2; lead <= 0xDF; ++lead) {
      for (int trail = 0x80; trail <= 0xBF; ++trail) {
        two += static_cast<char>(lead);
        two += static_cast<char>(trail);
      }
    }
    UpperAligned(codePage, two);
    twoByte_.resize(two.size() / 2);
    for (std::size_t i = 0; i < twoByte_.size(); ++i) {
      twoByte_[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(two[2 * i]) << 8 |
                                               static_cast<unsigned char>(two[2 * i + 1]));
    }
    std::string three;
    three.reserve(16 * 64 * 64 * 3);
    for (int lead = 0xE0; lead <= 0xEF; ++lead) {
      for (int second = 0x80; second <= 0xBF; ++second) {
        for (int third = 0x80; third <= 0xBF; ++third) {
          three += static_cast<char>(lead);
          three += static_cast<char>(second);
          three += static_cast<char>(third);
        }
      }
    }
    UpperAligned(codePage, three);
    threeByte_.resize(three.size() / 3);
    for (std::size_t i = 0; i < threeByte_.size(); ++i) {
      const auto* b = reinterpret_cast<const unsigned char*>(three.data() + 3 * i);
      threeByte_[i] = std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2];
    }
  }
}

void CaseTable::upper(std::string_view text, char* out, std::uint8_t* notStart,
                      std::uint8_t flag) const {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* to = reinterpret_cast<unsigned char*>(out);
  const std::size_t size = text.size();
  switch (kind_) {
    case CodePage::Kind::SingleByte:
      for (std::size_t i = 0; i < size; ++i) to[i] = single_[in[i]];
      return;
    case CodePage::Kind::DoubleByte:
      for (std::size_t i = 0; i < size;) {
        const unsigned char b = in[i];
        if (!lead_[b] || i + 1 == size) {
          to[i++] = single_[b];
          continue;
        }
        const std::uint16_t pair =
            pairs_[static_cast<std::size_t>(leadIndex_[b]) * 256 + in[i + 1]];
        to[i] = static_cast<unsigned char>(pair >> 8);
        to[i + 1] = static_cast<unsigned char>(pair & 0xFF);
        if (notStart != nullptr) notStart[i + 1] |= flag;
        i += 2;
      }
      return;
    case CodePage::Kind::Utf8:
      for (std::size_t i = 0; i < size;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
          to[i++] = single_[b];
          continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < size && (in[i + 1] & 0xC0) == 0x80) {
          const std::uint16_t pair =
              twoByte_[static_cast<std::size_t>(b - 0xC2) * 64 + (in[i + 1] - 0x80)];
          to[i] = static_cast<unsigned char>(pair >> 8);
          to[i + 1] = static_cast<unsigned char>(pair & 0xFF);
          if (notStart != nullptr) notStart[i + 1] |= flag;
          i += 2;
          continue;
        }
        std::size_t length = 1;
        DecodeUtf8(text, i, length);
        if (length == 2) {
          const std::uint16_t pair =
              twoByte_[static_cast<std::size_t>(b - 0xC2) * 64 + (in[i + 1] - 0x80)];
          to[i] = static_cast<unsigned char>(pair >> 8);
          to[i + 1] = static_cast<unsigned char>(pair & 0xFF);
        } else if (length == 3) {
          const std::uint32_t triple =
              threeByte_[static_cast<std::size_t>(b - 0xE0) * 4096 +
                         static_cast<std::size_t>(in[i + 1] - 0x80) * 64 + (in[i + 2] - 0x80)];
          to[i] = static_cast<unsigned char>(triple >> 16);
          to[i + 1] = static_cast<unsigned char>((triple >> 8) & 0xFF);
          to[i + 2] = static_cast<unsigned char>(triple & 0xFF);
        } else {
          std::memcpy(to + i, in + i, length);
          if (length == 4) codePage_.upperInPlace(out + i, length);
        }
        if (notStart != nullptr) {
          for (std::size_t k = 1; k < length; ++k) notStart[i + k] |= flag;
        }
        i += length;
      }
      return;
  }
}

bool CaseTable::selfContained(std::string_view text) const {
  if (text.empty() || kind_ == CodePage::Kind::SingleByte) return true;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (kind_ == CodePage::Kind::DoubleByte) {
    // Only a lead byte left alone at the end pairs with what follows.
    std::size_t at = 0;
    while (at + 1 < text.size()) at += lead_[byte(at)] ? 2 : 1;
    return at == text.size() || !lead_[byte(at)];
  }
  // UTF-8: a continuation byte first could complete a sequence begun before;
  // a lead byte near the end whose sequence is cut short by the end, every
  // byte so far allowed, would be completed by what follows.
  if ((byte(0) & 0xC0) == 0x80) return false;
  for (std::size_t at = text.size() > 3 ? text.size() - 3 : 0; at < text.size(); ++at) {
    const unsigned char lead = byte(at);
    const std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    if (need == 0 || at + need <= text.size()) continue;
    bool prefix = true;
    for (std::size_t k = at + 1; k < text.size() && prefix; ++k) {
      unsigned char low = 0x80, high = 0xBF;
      if (k == at + 1) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
      }
      prefix = byte(k) >= low && byte(k) <= high;
    }
    if (prefix) return false;
  }
  return true;
}

}  // namespace qem

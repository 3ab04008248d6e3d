#include "core/engine/case_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace qem {
namespace {

// The code page's upper-casing of each `width`-byte piece of `pieces`, in place.
void UpperEach(const CodePage& codePage, std::string& pieces, std::size_t width) {
  for (std::size_t at = 0; at < pieces.size(); at += width) {
    codePage.upperInPlace(pieces.data() + at, width);
  }
}

bool IsContinuation(unsigned byte) { return (byte & 0xC0) == 0x80; }

// Whether a byte from E0 up (one that can begin a sequence of three or four
// bytes) is among `size` bytes; in one pass the compiler does many bytes at a
// time.
bool HasByteFromE0(const unsigned char* bytes, std::size_t size) {
  unsigned char most = 0;
  for (std::size_t i = 0; i < size; ++i) most = std::max(most, bytes[i]);
  return most >= 0xE0;
}

// The same in one call, for pieces that each make whole characters (or
// bytes standing alone) whatever stands next to them: a lead byte and its
// trail, or a UTF-8 lead byte and continuation bytes.
void UpperAligned(const CodePage& codePage, std::string& pieces) {
  codePage.upperInPlace(pieces.data(), pieces.size());
}

}  // namespace

CaseTable::CaseTable(const CodePage& codePage) : codePage_(codePage), kind_(codePage.kind()) {
  std::string singles(256, '\0');
  for (int b = 0; b < 256; ++b) singles[static_cast<std::size_t>(b)] = static_cast<char>(b);
  UpperEach(codePage, singles, 1);
  for (int b = 0; b < 256; ++b) {
    single_[static_cast<std::size_t>(b)] =
        static_cast<unsigned char>(singles[static_cast<std::size_t>(b)]);
    lead_[static_cast<std::size_t>(b)] = codePage.isLeadByte(static_cast<unsigned char>(b));
  }
  if (kind_ == CodePage::Kind::DoubleByte) {
    // Every lead byte with every byte after it, upper-cased in one call; a
    // byte that is no lead byte stands alone.
    std::string pairs;
    for (int lead = 0; lead < 256; ++lead) {
      if (!lead_[static_cast<std::size_t>(lead)]) continue;
      for (int trail = 0; trail < 256; ++trail) {
        pairs += static_cast<char>(lead);
        pairs += static_cast<char>(trail);
      }
    }
    UpperAligned(codePage, pairs);
    pairs_.resize(256 * 256);
    std::size_t at = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      for (std::size_t next = 0; next < 256; ++next) {
        if (!lead_[b]) {
          pairs_[b << 8 | next] = static_cast<std::uint16_t>(single_[b] << 8);
          continue;
        }
        pairs_[b << 8 | next] = static_cast<std::uint16_t>(
            static_cast<unsigned char>(pairs[at]) << 8 | static_cast<unsigned char>(pairs[at + 1]));
        at += 2;
      }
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
    // Without bytes from E0 up, a continuation byte is the second byte of a
    // character exactly when the byte before it is C2..DF, and such a byte
    // begins a two-byte character exactly when a continuation byte follows.
    byNeighbour_.resize(256 * 256);
    for (unsigned b = 0; b < 256; ++b) {
      const bool continuation = IsContinuation(b);
      for (unsigned neighbour = 0; neighbour < 256; ++neighbour) {
        unsigned char upper = static_cast<unsigned char>(b);
        if (b < 0x80) {
          upper = single_[b];
        } else if (continuation && neighbour >= 0xC2 && neighbour <= 0xDF) {
          upper = static_cast<unsigned char>(twoByte_[(neighbour - 0xC2) * 64 + (b - 0x80)] & 0xFF);
        } else if (b >= 0xC2 && b <= 0xDF && IsContinuation(neighbour)) {
          upper = static_cast<unsigned char>(twoByte_[(b - 0xC2) * 64 + (neighbour - 0x80)] >> 8);
        }
        byNeighbour_[b << 8 | neighbour] = upper;
      }
    }
  }
}

std::shared_ptr<const CaseTable> CaseTable::Of(const CodePage& codePage) {
  struct Kept {
    std::weak_ptr<const void> codePage;
    std::shared_ptr<const CaseTable> table;
  };
  static std::mutex mutex;
  static std::vector<Kept> kept;
  const std::weak_ptr<const void> lifetime = codePage.lifetime();
  const std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(kept, [](const Kept& k) { return k.codePage.expired(); });
  for (const Kept& k : kept) {
    if (!k.codePage.owner_before(lifetime) && !lifetime.owner_before(k.codePage)) return k.table;
  }
  kept.push_back({lifetime, std::make_shared<const CaseTable>(codePage)});
  return kept.back().table;
}

void CaseTable::upper(std::string_view text, char* out, std::uint8_t* notStart,
                      std::uint8_t flag) const {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* to = reinterpret_cast<unsigned char*>(out);
  const std::size_t size = text.size();
  if (size == 0) return;
  switch (kind_) {
    case CodePage::Kind::SingleByte:
      for (std::size_t i = 0; i < size; ++i) to[i] = single_[in[i]];
      return;
    case CodePage::Kind::DoubleByte:
      if (notStart != nullptr) {
        upperDoubleByte<true>(in, to, size, notStart, flag);
      } else {
        upperDoubleByte<false>(in, to, size, nullptr, 0);
      }
      return;
    case CodePage::Kind::Utf8:
      // The marks are wanted only when some key begins with a continuation
      // byte; the general loop gives them.
      if (notStart == nullptr && !HasByteFromE0(in, size)) {
        upperUtf8TwoByte(in, to, size);
      } else {
        upperUtf8(text, out, notStart, flag);
      }
      return;
  }
}

// Character by character: a lead byte takes the byte after it (unless it is
// the last), and the pair's upper-cased form comes from one look-up.
template <bool kMarks>
void CaseTable::upperDoubleByte(const unsigned char* in, unsigned char* to, std::size_t size,
                                std::uint8_t* notStart, std::uint8_t flag) const {
  const std::uint16_t* pairs = pairs_.data();
  const bool* lead = lead_.data();
  const std::size_t last = size - 1;
  std::size_t i = 0;
  while (i < last) {
    const unsigned b = in[i];
    const unsigned pair = pairs[b << 8 | in[i + 1]];
    to[i] = static_cast<unsigned char>(pair >> 8);
    if (!lead[b]) {
      ++i;
      continue;
    }
    to[i + 1] = static_cast<unsigned char>(pair & 0xFF);
    if constexpr (kMarks) notStart[i + 1] |= flag;
    i += 2;
  }
  // The last byte, when no pair took it: a lead byte there stands alone.
  if (i == last) to[last] = single_[in[last]];
}

// UTF-8 of ASCII and two-byte characters: each byte by itself and its
// neighbour (see byNeighbour_).
void CaseTable::upperUtf8TwoByte(const unsigned char* in, unsigned char* to,
                                 std::size_t size) const {
  const unsigned char* table = byNeighbour_.data();
  if (size == 1) {
    to[0] = table[std::size_t{in[0]} << 8];
    return;
  }
  to[0] = table[std::size_t{in[0]} << 8 | (IsContinuation(in[0]) ? 0u : in[1])];
  for (std::size_t i = 1; i + 1 < size; ++i) {
    const unsigned b = in[i];
    // The neighbour's place by arithmetic: a condition here would become a
    // branch that Cyrillic text, lead and continuation byte in turn, defeats.
    const std::size_t back = 2 * static_cast<std::size_t>((b ^ 0x80u) < 0x40u);
    to[i] = table[b << 8 | in[i + 1 - back]];
  }
  const unsigned b = in[size - 1];
  to[size - 1] = table[b << 8 | (IsContinuation(b) ? in[size - 2] : 0u)];
}

// UTF-8 character by character, with the marks.
void CaseTable::upperUtf8(std::string_view text, char* out, std::uint8_t* notStart,
                          std::uint8_t flag) const {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* to = reinterpret_cast<unsigned char*>(out);
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char b = in[i];
    if (b < 0x80) {
      to[i++] = single_[b];
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < size && IsContinuation(in[i + 1])) {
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
    if (length == 3) {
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

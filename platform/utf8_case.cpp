/*
 * Changes the case of UTF-8 text in place, keeping its length. An upper and a lower map are each
 * built from a pair table on first use and only read after that. The in-place functions decode one
 * character at a time, send it through the per-character function, which settles the Turkic i
 * before asking the map, and write back just the characters that change.
 */
#include "platform/utf8_case.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace qem {
namespace {

struct CasePair {
  std::uint32_t from;
  std::uint32_t to;
};

#include "platform/utf8_case_table.inc"

// The pairs of the Basic Multilingual Plane as a look-up table, made once;
// the rare characters above it are searched for among the pairs.
class CaseMap {
 public:
  // Keeps pointers into `pairs`, which must outlive the map and be sorted by `from` for the binary
  // search in of().
  template <std::size_t N>
  explicit CaseMap(const CasePair (&pairs)[N]) : pairs_(pairs), end_(pairs + N) {
    for (std::uint32_t c = 0; c < 0x10000; ++c) basic_[c] = static_cast<std::uint16_t>(c);
    for (const CasePair& pair : pairs) {
      // The cast loses nothing while a pair keeps its UTF-8 length: at most three bytes means `to`
      // is below 0x10000 too.
      if (pair.from < 0x10000) basic_[pair.from] = static_cast<std::uint16_t>(pair.to);
    }
  }

  // `codePoint` must not be negative, as it would index outside the table.
  std::int32_t of(std::int32_t codePoint) const {
    if (codePoint < 0x10000) return basic_[static_cast<std::size_t>(codePoint)];
    const auto from = static_cast<std::uint32_t>(codePoint);
    const CasePair* found = std::lower_bound(
        pairs_, end_, from, [](const CasePair& pair, std::uint32_t c) { return pair.from < c; });
    return found != end_ && found->from == from ? static_cast<std::int32_t>(found->to) : codePoint;
  }

 private:
  const CasePair* pairs_;
  const CasePair* end_;
  std::array<std::uint16_t, 0x10000> basic_{};
};

const CaseMap& Upper() {
  // Static, so the 128 KB table stays off the stack and is initialised once even with several
  // threads.
  static const CaseMap map(kUtf8UpperPairs);
  return map;
}

const CaseMap& Lower() {
  static const CaseMap map(kUtf8LowerPairs);
  return map;
}

void MapInPlace(char* data, std::size_t size, std::int32_t (*map)(std::int32_t, bool),
                bool turkic) {
  // Views the bytes being overwritten; each write stays within the character just decoded, so
  // later ones are still read unchanged.
  const std::string_view text(data, size);
  std::string encoded;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t length = 1;
    const std::int32_t codePoint = DecodeUtf8(text, pos, length);
    // Negative means ill-formed: those bytes are stepped over.
    if (codePoint >= 0) {
      const std::int32_t other = map(codePoint, turkic);
      if (other != codePoint) {
        encoded.clear();
        AppendUtf8(encoded, other);
        std::copy(encoded.begin(), encoded.end(), data + pos);  // the same length
      }
    }
    pos += length;
  }
}

}  // namespace

std::int32_t Utf8UpperOf(std::int32_t codePoint, bool turkic) {
  if (turkic && codePoint == 'i') return codePoint;
  return Upper().of(codePoint);
}

std::int32_t Utf8LowerOf(std::int32_t codePoint, bool turkic) {
  if (turkic && codePoint == 'I') return codePoint;
  return Lower().of(codePoint);
}

void UpperUtf8InPlace(char* data, std::size_t size, bool turkic) {
  MapInPlace(data, size, Utf8UpperOf, turkic);
}

void LowerUtf8InPlace(char* data, std::size_t size, bool turkic) {
  MapInPlace(data, size, Utf8LowerOf, turkic);
}

}  // namespace qem

#include "core/engine/literal_search.h"

#include <algorithm>

namespace qem {
namespace {

// A rough share of each byte value in running text, in no unit: space and
// the frequent letters high, capitals lower, punctuation and control bytes
// low. Bytes above 0x7F are the letters of many code pages, so they count
// as letters of middling frequency.
std::array<unsigned, 256> TextFrequencies() {
  std::array<unsigned, 256> frequency{};
  for (int b = 0; b < 256; ++b) frequency[b] = b < 0x20 ? 1 : (b < 0x80 ? 4 : 30);
  const std::string_view byRank = "etaoinshrdlcumwfgypbvkjxqz";
  for (std::size_t r = 0; r < byRank.size(); ++r) {
    const auto lower = static_cast<unsigned char>(byRank[r]);
    frequency[lower] = static_cast<unsigned>(200 - 7 * r);
    frequency[lower - 'a' + 'A'] = frequency[lower] / 8 + 2;
  }
  frequency[' '] = 400;
  for (const char c : std::string_view("\r\n.,-'\"0123456789")) {
    frequency[static_cast<unsigned char>(c)] = 15;
  }
  return frequency;
}

}  // namespace

Needles ChooseNeedles(const std::vector<std::string_view>& keys,
                      const std::array<unsigned char, 256>& fold) {
  static const std::array<unsigned, 256> frequency = TextFrequencies();
  // The cost of looking for a key byte: the frequencies of every text byte
  // that folds to it.
  std::array<unsigned, 256> cost{};
  for (int b = 0; b < 256; ++b) cost[fold[b]] += frequency[b];
  Needles needles;
  auto add = [&](unsigned char byte) {
    const auto end = needles.bytes.begin() + static_cast<std::ptrdiff_t>(needles.count);
    if (std::find(needles.bytes.begin(), end, byte) != end) return true;
    if (needles.count == Needles::kMostNeedles) return false;
    needles.bytes[needles.count++] = byte;
    return true;
  };
  bool any = false;
  for (const std::string_view key : keys) {
    if (key.empty()) continue;
    any = true;
    unsigned char rarest = static_cast<unsigned char>(key[0]);
    for (const char c : key) {
      const auto byte = static_cast<unsigned char>(c);
      if (cost[byte] < cost[rarest]) rarest = byte;
    }
    for (int b = 0; b < 256; ++b) {
      if (fold[b] == rarest && !add(static_cast<unsigned char>(b))) return {};
    }
  }
  return any ? needles : Needles{};
}

}  // namespace qem

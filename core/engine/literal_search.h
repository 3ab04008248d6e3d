#pragma once
// The literal search in front of the key automaton for tiny dictionaries:
// every occurrence of a key holds that key's rarest byte (in either case), so
// a text where none of those bytes occurs cannot hold a key, and a scan only
// needs to step through the bytes around each one. Finding them is memchr's
// work, which runs many bytes at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qem {

// The text bytes to look for, at most kMostNeedles of them.
struct Needles {
  static constexpr std::size_t kMostNeedles = 4;
  std::array<unsigned char, kMostNeedles> bytes{};
  std::size_t count = 0;  // 0: no literal search, scan every byte
};

// For each key its rarest byte, and every text byte that `fold` maps to it;
// none when that makes more than kMostNeedles (many keys: the automaton alone
// is faster).
Needles ChooseNeedles(const std::vector<std::string_view>& keys,
                      const std::array<unsigned char, 256>& fold);

// The positions of the needles in a text, in order.
class NeedleFinder {
 public:
  NeedleFinder(const Needles& needles, const unsigned char* text, std::size_t size)
      : needles_(needles), text_(text), size_(size) {
    next_.fill(kUnknown);
  }

  // The first position at or after `from` that holds a needle, or the size.
  std::size_t find(std::size_t from) {
    std::size_t best = size_;
    for (std::size_t k = 0; k < needles_.count; ++k) {
      if (next_[k] == kUnknown || next_[k] < from) {
        const void* hit =
            from < size_ ? std::memchr(text_ + from, needles_.bytes[k], size_ - from) : nullptr;
        next_[k] = hit == nullptr
                       ? size_
                       : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - text_);
      }
      best = next_[k] < best ? next_[k] : best;
    }
    return best;
  }

 private:
  static constexpr std::size_t kUnknown = ~std::size_t{0};
  const Needles& needles_;
  const unsigned char* text_;
  std::size_t size_;
  // Each needle's next position found so far (valid when at or after the
  // position asked for), kUnknown before the first search.
  std::array<std::size_t, Needles::kMostNeedles> next_;
};

// Calls visit(i) for the positions i of `text` that an occurrence of a key
// of at most `longest` bytes can cover, in order, each once; `restart()`
// before a position that does not follow the previous one visited (the scan
// starts afresh there). Past a density of needles where stepping every byte
// is cheaper, visits every remaining byte.
template <class Restart, class Visit>
void VisitAroundNeedles(std::string_view text, const Needles& needles, std::size_t longest,
                        Restart&& restart, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  NeedleFinder finder(needles, bytes, size);
  std::size_t at = 0;  // the next position to visit
  std::size_t found = 0;
  for (std::size_t hit = finder.find(0); hit < size; hit = finder.find(hit + 1)) {
    // An occurrence holding the needle at `hit` lies within [from, to).
    const std::size_t from = hit + 1 >= longest ? hit + 1 - longest : 0;
    const std::size_t to = hit + longest < size ? hit + longest : size;
    if (from > at) {
      restart();
      at = from;
    }
    for (; at < to; ++at) visit(at);
    // A needle every few bytes: the search costs more than it skips.
    if (++found >= 64 && found * 16 > at) {
      for (; at < size; ++at) visit(at);
      return;
    }
  }
}

}  // namespace qem

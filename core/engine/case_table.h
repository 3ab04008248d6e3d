#pragma once
// A code page's upper-casing as tables, so that a text is upper-cased in one
// pass of look-ups: by byte for single-byte pages, by lead and trail byte
// for double-byte pages, by sequence for UTF-8 (ASCII, two and three bytes;
// the rare four-byte characters go to the code page itself). The tables are
// read off the code page's own upperInPlace, character by character, so the
// result is the same byte for byte.
//
// The same pass tells which bytes do not begin a character (the second byte
// of a pair, the continuation bytes of a UTF-8 sequence): an occurrence of a
// key may not begin there.
//
// Where a character is at most two bytes (a double-byte page; UTF-8 text
// without a byte from E0 up), each byte's upper-cased form follows from the
// byte and one neighbour: the pass then looks up every byte in one table by
// the two, without a branch on the length of each character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace qem {

class CaseTable {
 public:
  explicit CaseTable(const CodePage& codePage);

  // The tables of a code page, made on its first use and kept while the
  // code page lives: making them costs about as much as upper-casing
  // 200 KB, and every dictionary compiled for the code page shares them.
  static std::shared_ptr<const CaseTable> Of(const CodePage& codePage);

  // Writes the upper-cased form of `text` (one line, or any text the code
  // page's upperInPlace would take whole) to `out`, which has room for
  // text.size() bytes. When `notStart` is given, sets notStart[i] |= `flag`
  // for every i where text[i] does not begin a character.
  void upper(std::string_view text, char* out, std::uint8_t* notStart = nullptr,
             std::uint8_t flag = 0) const;

  // Whether a text of this code page can be taken in isolation: put between
  // any other texts, at a character start, it still begins a character and
  // its own characters are the same, and the bytes after it begin their
  // characters where they did before (nothing in it reaches out to pair
  // with its neighbours).
  bool selfContained(std::string_view text) const;

 private:
  template <bool kMarks>
  void upperDoubleByte(const unsigned char* in, unsigned char* to, std::size_t size,
                       std::uint8_t* notStart, std::uint8_t flag) const;
  void upperUtf8TwoByte(const unsigned char* in, unsigned char* to, std::size_t size) const;
  void upperUtf8(std::string_view text, char* out, std::uint8_t* notStart, std::uint8_t flag) const;

  const CodePage& codePage_;
  CodePage::Kind kind_;
  std::array<unsigned char, 256> single_{};
  std::array<bool, 256> lead_{};
  // Double-byte: [byte << 8 | next byte], the pair's upper-cased form when
  // the byte is a lead byte, else the byte's own upper-cased form << 8.
  std::vector<std::uint16_t> pairs_;
  std::vector<std::uint16_t> twoByte_;    // UTF-8: C2..DF x 80..BF
  std::vector<std::uint32_t> threeByte_;  // UTF-8: E0..EF x 80..BF x 80..BF
  // UTF-8 without bytes from E0 up: [byte << 8 | neighbour], the byte
  // upper-cased, where the neighbour is the byte before a continuation byte
  // and the byte after any other (0 at either end of the text).
  std::vector<unsigned char> byNeighbour_;
};

}  // namespace qem

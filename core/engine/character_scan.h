#pragma once
// The block scan of a multi-byte code page by characters: one automaton
// step per character instead of per byte, the upper-casing folded into the
// look-up of the character's class, so the block needs no upper-cased copy.
//
// Each distinct upper-cased character of the keys becomes a symbol (at most
// 255), each key the string of its characters' symbols, and the automaton is
// built over those; a character of the text that is in no key is symbol 0,
// which leads back to the start. A step reads a byte and the byte after it:
// one table gives whether they make one character and that character's
// class. Occurrences can then only begin on a character, as the replace-all
// requires, so no byte needs a mark.
//
// It suits keys made of whole characters of one or two bytes (in UTF-8:
// ASCII and well-formed two-byte sequences). Any text suits: in UTF-8 the
// bytes from E0 up and continuation bytes other than a pair's second are in
// no key, so a character of three or four bytes read byte by byte leads back
// to the start at each of its bytes, as it would read whole.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/engine/block_scan.h"
#include "core/engine/case_table.h"
#include "core/engine/key_automaton.h"
#include "platform/codepage.h"

namespace qem {

class CharacterScan {
 public:
  // The scan for these upper-cased keys (an empty one is left out), or
  // nullptr when they do not suit it, or when a scan would look for rare
  // bytes instead (a handful of keys).
  static std::unique_ptr<CharacterScan> Make(const std::vector<std::string_view>& upperKeys,
                                             const CodePage& codePage, const CaseTable& caseTable);

  // BlockScan::listEnds over the characters of `text`; the ends are for
  // blockScan().expandPacked.
  BlockScan::ListedEnds listEnds(std::string_view text, const BlockScan::Starts& starts,
                                 std::vector<std::uint32_t>& scratch) const {
    return blockScan_->listCharacterEnds(text, starts, steps_.data(), alone_.data(), scratch);
  }
  const BlockScan& blockScan() const { return *blockScan_; }

 private:
  CharacterScan() = default;

  std::unique_ptr<KeyAutomaton> automaton_;
  std::unique_ptr<BlockScan> blockScan_;  // over automaton_, with the keys' spans in bytes
  // [byte << 8 | next byte]: the class of the character there, times two,
  // plus one when it takes both bytes.
  std::vector<std::uint16_t> steps_;
  // The class of each byte as a character by itself.
  std::array<KeyAutomaton::ByteClass, 256> alone_{};
};

}  // namespace qem

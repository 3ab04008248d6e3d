#pragma once
// The fast conversion of one line: the same result as ConvertLine, at a cost
// that grows with the line and the replacements that really happen rather
// than with the size of the dictionary.
//
// Per line the key automaton tells which entries occur at all; only those
// are applied, in dictionary order, each exactly as ReplaceAllIgnoreCase
// does it. After an entry changed the line, the automaton looks again only
// in the windows around what changed, for entries that come later.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_dictionary.h"
#include "core/engine/block_scan.h"
#include "core/engine/case_table.h"
#include "core/engine/character_scan.h"
#include "core/engine/conversion_plan.h"
#include "core/engine/key_automaton.h"
#include "core/engine/key_search.h"
#include "core/engine/segment_cascade.h"
#include "core/engine/segment_converter.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// The dictionary compiled once for a conversion; shared read-only by every
// thread that converts lines with it.
class FastDictionary {
 public:
  // For a text of `text`'s extent, with the key search ChooseKeySearch finds
  // cheaper for it; for a text of unknown extent, with the automaton.
  explicit FastDictionary(const LineList& dictionary, const CodePage& codePage,
                          const std::optional<TextExtent>& text = std::nullopt,
                          const EngineTuning& tuning = {});
  // With the key search given (the tests take each, and shrink the tuning).
  FastDictionary(const LineList& dictionary, const CodePage& codePage, KeySearch search,
                 const EngineTuning& tuning = {});

  // How lines are converted with it, decided once here.
  const ConversionPlan& plan() const { return plan_; }
  const EngineTuning& tuning() const { return plan_.tuning; }
  KeySearch keySearch() const { return plan_.keySearch; }

  const CodePage& codePage() const { return compiled_.codePage(); }
  const std::vector<CompiledEntry>& entries() const { return compiled_.entries(); }
  // Empty (no pattern) with the direct search.
  const KeyAutomaton& automaton() const { return automaton_; }
  // The single-byte upper-casing table, or nullptr when upper-casing is not
  // byte by byte.
  const std::array<unsigned char, 256>* upperTable() const { return upperTable_; }
  // The code page's upper-casing as tables.
  const CaseTable& caseTable() const { return *caseTable_; }
  // True when an entry's replacement can never take part in an occurrence of
  // any key: it is not empty and none of its upper-cased bytes is in a key;
  // in a multi-byte code page also its key and its replacement are
  // self-contained (CaseTable::selfContained), so that replacing one by the
  // other changes neither the characters nor the case of the text around.
  bool inert(std::uint32_t entry) const { return shapes_[entry].inert; }
  // The lengths the byte-wise bookkeeping needs, kept small and together.
  struct Shape {
    std::uint32_t keyLength;
    std::uint32_t replacementLength;
    bool inert;
    // Key and replacement self-contained (CaseTable::selfContained), the
    // replacement not empty: replacing one by the other leaves the
    // characters and the case of the text around as they were.
    bool selfContained;
  };
  // The entry's replacement upper-cased, as it stands in an upper-cased
  // line when the entry is self-contained.
  const std::string& upperReplacement(std::uint32_t entry) const {
    return upperReplacements_[entry];
  }
  const Shape& shape(std::uint32_t entry) const { return shapes_[entry]; }
  // Whether every key the automaton counts as shadowed (KeyAutomaton::shadowed)
  // is one by the trail-byte rule too: it holds a self-contained key of an
  // earlier entry that begins on one of its own character starts. Always so
  // in a single-byte code page; in a multi-byte one the earlier key may lie
  // across two of its characters and never be replaced.
  bool shadowsHold() const { return shadowsHold_; }
  const Shape* shapes() const { return shapes_.data(); }

  // Whether no occurrence of a key can ever cover the byte, in a line or in
  // what the entries make of it, and it is always a character of its own:
  // its upper-cased form is in no key, and the code page is single-byte, or
  // UTF-8 and the byte ASCII. (In a double-byte code page a lead byte takes
  // any byte after it, so there are none.) A line converts as its stretches
  // between barriers do one by one (SegmentConverter).
  bool barrier(unsigned char byte) const { return barriers_[byte]; }
  // The segments' converter for single-byte code pages, or nullptr.
  const SegmentCascade* segmentCascade() const { return segmentCascade_.get(); }

  // The block scan, when lines go in blocks: over the key automaton, or
  // over one without the tail's keys (see BlockConverter). A multi-byte page
  // scanned by characters has its scan in characterScan() instead.
  const BlockScan* blockScan() const { return blockScan_.get(); }
  const CharacterScan* characterScan() const { return characterScan_.get(); }
  // A block upper-cased into a copy marks the bytes that begin no
  // character: some key can begin on such a byte.
  bool startMarks() const { return startMarks_; }
  // The longest replacement of a tail entry.
  static constexpr std::size_t kMostTailReplacement = 8;

 private:
  FastDictionary(CompiledDictionary compiled, std::optional<KeySearch> search,
                 const std::optional<TextExtent>& text, const EngineTuning& tuning);
  bool ShadowsHoldAtCharacterStarts() const;
  void ChooseBarriers();
  void PlanBlocks();
  std::size_t TailStart() const;

  CompiledDictionary compiled_;
  ConversionPlan plan_;
  const std::array<unsigned char, 256>* upperTable_;
  std::shared_ptr<const CaseTable> caseTable_;
  KeyAutomaton automaton_;
  std::vector<Shape> shapes_;
  std::vector<std::string> upperReplacements_;
  bool shadowsHold_ = true;
  std::array<bool, 256> barriers_{};
  bool startMarks_ = false;
  std::unique_ptr<SegmentCascade> segmentCascade_;
  std::unique_ptr<KeyAutomaton> blockAutomaton_;  // without the tail's keys, when there is a tail
  std::unique_ptr<BlockScan> blockScan_;
  std::unique_ptr<CharacterScan> characterScan_;
};

// Finds where ReplaceAllIgnoreCase replaces `upperKey` in the upper-cased
// text: the first occurrence that begins on a character, then the next one
// in what is left after it, and so on. In a multi-byte code page characters
// are counted afresh from the start of each rest, as the replace-all does.
void FindReplacePositions(std::string_view upperText, std::string_view upperKey,
                          const CodePage& codePage, std::vector<std::size_t>& positions);
// The first of those positions at or after `rest`, or npos.
std::size_t NextReplacePosition(std::string_view upperText, std::size_t rest,
                                std::string_view upperKey, const CodePage& codePage);

// Converts lines with one FastDictionary. Holds scratch buffers, so one per
// thread.
class FastLineConverter final : private WholeLineConverter {
 public:
  explicit FastLineConverter(const FastDictionary& dictionary);

  // The line after every entry, in dictionary order. Throws
  // Error("Text exceeds memo capacity") exactly when ConvertLine would with
  // the same limit. The view stays valid until the next call; it may point
  // into `line`.
  std::string_view convert(std::string_view line, std::size_t limit);

  FastLineConverter(const FastLineConverter&) = delete;
  FastLineConverter& operator=(const FastLineConverter&) = delete;
  ~FastLineConverter();

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  struct Occurrence {
    std::uint32_t start;
    std::uint32_t next;  // the entry's next occurrence, or kNone
  };
  struct Edit {
    std::uint32_t start;  // in the source line
    std::uint32_t entry;
  };

  // Entries still to apply to the line, as a bit set.
  void queue(std::uint32_t entry) {
    pending_[entry >> 6] |= std::uint64_t{1} << (entry & 63);
    pendingWords_[entry >> 12] |= std::uint64_t{1} << ((entry >> 6) & 63);
  }
  std::uint32_t nextPending(std::uint32_t from);
  // The line without cutting it at barrier bytes (what SegmentConverter
  // hands back).
  Converted convertWhole(std::string_view line, std::size_t limit) override;
  std::string_view convertLine(std::string_view line, std::size_t limit);
  void resetLine();
  void forgetOccurrences();

  // Byte-wise upper-casing: edits are kept against the source line.
  bool convertBytewise(std::string_view line, std::size_t limit);
  bool takeOccurrences(std::uint32_t entry);
  // Where the occurrences are too many to list (keys nested in each other,
  // "a", "aa", "aaa"...): each entry's taken occurrences searched for in the
  // free stretches, the untouched bytes between replacements and bytes in
  // no key, of which only those at least as long as the key.
  void startSearching(std::string_view line);
  bool searchOccurrences(std::uint32_t entry);
  void takeFromStretches(std::size_t keyLength);
  bool createsOccurrences(std::size_t editIndex, std::string_view line);
  void materialize(std::string_view line);

  // Any code page: the working line is rebuilt after each entry that changes it.
  void convertGeneral(std::uint32_t after, std::size_t limit);
  // The same for every entry in turn, without an automaton.
  void convertDirect(std::size_t limit);
  void upperInto(std::string_view text, std::string& upper) const;
  // `findChanges`: list in changed_ where the new line differs from the old.
  bool apply(std::uint32_t entry, std::size_t limit, bool findChanges = true);
  void rescanAround(std::uint32_t entry);

  const FastDictionary& dictionary_;
  std::size_t reach_;  // longest key length - 1
  KeyAutomaton::Marks marks_;
  std::vector<std::uint64_t> pending_;
  std::vector<std::uint64_t> pendingWords_;  // which words of pending_ may be non-zero
  bool dirty_ = false;                       // a conversion failed before it cleaned up
  std::size_t peak_ = 0;
  std::size_t applied_ = 0;
  std::unique_ptr<SegmentConverter> segments_;  // when segments pay

  // Byte-wise mode: each entry's occurrences in the source line, which source
  // bytes were replaced, and the replacements made, by position.
  struct Chain {
    std::uint32_t first = kNone;  // index in occurrences_
    std::uint32_t last = kNone;
  };
  std::vector<Chain> chains_;           // per entry
  std::vector<std::uint32_t> touched_;  // entries with occurrences
  std::vector<Occurrence> occurrences_;
  std::vector<std::uint32_t> scanScratch_;
  std::vector<std::uint8_t> replaced_;
  std::vector<Edit> edits_, mergedEdits_;
  std::vector<std::uint32_t> taken_;
  bool searching_ = false;
  std::vector<Span> stretches_, nextStretches_;  // free stretches, in source order
  std::size_t size_ = 0;                         // of the working line
  std::string window_;
  std::vector<std::string_view> leftPieces_;

  // General mode.
  std::vector<std::size_t> positions_;
  std::vector<Span> changed_;  // in the new text: replacements and re-cased bytes
  std::vector<Span> recased_;
  std::string_view current_;
  std::string work_, next_;  // the working line and the one being built
  std::string upper_, nextUpper_;
};

}  // namespace qem

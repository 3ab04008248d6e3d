#pragma once
// How a compiled dictionary converts, decided once when it is compiled: the
// key search, whether lines go in blocks and how a block is scanned, the
// tail of single-byte keys, whether lines are cut into segments (with the
// memo and the cascade of cells), and the thresholds all of those apply as
// they go, in one tuning structure. The converters read the plan; none of
// them decides a strategy of its own. docs/engine.md has the decision table.

#include <cstddef>
#include <string>

#include "core/engine/key_search.h"

namespace qem {

// The thresholds the engine's choices depend on. The defaults are what the
// programs use; the tests shrink them so that every path runs on small cases.
struct EngineTuning {
  // Blocks: whole lines of up to this many bytes in one go (at most
  // BlockConverter::kMaxBlockBytes).
  std::size_t blockBytes = std::size_t{63} << 10;
  // A block where more than this share of the lines was converted again one
  // by one is followed by lineByLineBlocks blocks converted line by line.
  double mostRedoneLines = 0.5;
  std::size_t lineByLineBlocks = 16;
  // More occurrences than this per byte and a block goes line by line, a
  // line the general way (keys such as "a", "aa", "aaa"... make very many).
  std::size_t occurrencesPerByte = 8;
  // Lines longer than this go the general way in a single-byte page.
  std::size_t bytewiseLineLimit = std::size_t{64} << 10;
  // The general mode lists up to this many replacements of one entry for
  // the rescan; past that it scans the whole new line again.
  std::size_t listedReplacements = 4096;
  // Dictionaries up to this size may have their last single-byte keys
  // applied while a block is written (the tail).
  std::size_t mostTailDictionary = 4096;
  // Segments: per count of this many segments converted (not found in the
  // memo), when they took fewer replacing entries than segments, the next
  // wholeLines lines go whole.
  std::size_t countedSegments = 4096;
  std::size_t wholeLines = 16384;
  // The memo of segments per converter: at most this many slots (a power
  // of two) and kept bytes; past either it starts afresh.
  std::size_t memoSlots = std::size_t{1} << 17;
  std::size_t memoBytes = std::size_t{2} << 20;
};

struct ConversionPlan {
  // How the keys are found: the automaton, or each entry's key in turn.
  KeySearch keySearch = KeySearch::Automaton;
  // How a block's bytes reach the automaton.
  enum class BlockScanKind {
    None,        // no blocks: line by line
    Bytes,       // single-byte page: byte by byte, upper-cased by the class table
    UpperCased,  // multi-byte page: a copy upper-cased by the case table, by bytes
    Characters,  // multi-byte page: by characters (CharacterScan)
  };
  BlockScanKind blockScan = BlockScanKind::None;
  // The first entry of the tail applied while a block is written; the
  // entries' count when there is none.
  std::size_t tailStart = 0;
  // Lines of a single-byte page go the byte-wise way (edits against the
  // source line) up to tuning.bytewiseLineLimit.
  bool bytewiseLines = false;
  // Lines are cut into segments at barrier bytes, each converted once and
  // kept in the memo; how many byte values are barriers.
  bool segments = false;
  std::size_t barrierBytes = 0;
  // Segments met first go through SegmentCascade's cells.
  bool segmentCascade = false;

  // What the plan was made for, for the description.
  std::size_t entries = 0;
  std::size_t states = 0;
  std::size_t classes = 0;
  bool compactAutomaton = false;
  bool literalSearch = false;

  EngineTuning tuning;

  bool blocks() const { return blockScan != BlockScanKind::None; }
  bool tail() const { return tailStart < entries; }
  // A few lines a person reads: each choice and the thresholds.
  std::string describe() const;
};

}  // namespace qem

/*
 * Renders a finished plan as a few lines of text, reading its fields and deciding nothing. Output
 * follows the order of the choices: key search, blocks, tail, lines, segments; thresholds appear
 * only beside the choice they apply to.
 */
#include "core/engine/conversion_plan.h"

#include <sstream>

namespace qem {
namespace {

const char* BlockScanName(ConversionPlan::BlockScanKind kind) {
  switch (kind) {
    case ConversionPlan::BlockScanKind::None:
      return "none, line by line";
    case ConversionPlan::BlockScanKind::Bytes:
      return "by bytes";
    case ConversionPlan::BlockScanKind::UpperCased:
      return "by bytes of an upper-cased copy";
    case ConversionPlan::BlockScanKind::Characters:
      return "by characters";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "?";
}

}  // namespace

std::string ConversionPlan::describe() const {
  std::ostringstream out;
  const EngineTuning& t = tuning;
  out << "entries: " << entries << "\n";
  // Stops here because the constructor fills in states, classes, blocks and segments for the
  // automaton only.
  if (keySearch == KeySearch::Direct) {
    out << "key search: direct (each entry's key in turn, no automaton)\n";
    return out.str();
  }
  out << "key search: automaton, " << (compactAutomaton ? "compact" : "dense") << ", " << states
      << " states, " << classes << " classes" << (literalSearch ? ", literal search" : "") << "\n";
  out << "blocks: " << BlockScanName(blockScan);
  if (blocks()) {
    out << ", " << t.blockBytes << " bytes, line by line for " << t.lineByLineBlocks
        << " blocks after one with more than " << t.mostRedoneLines << " of its lines redone";
  }
  out << "\n";
  if (blocks()) {
    out << "tail: ";
    // Entry numbers count from 0 and the range is inclusive: 10 entries with tailStart 7 print
    // "entries 7 to 9". tail() implies at least one entry, so the subtraction cannot wrap.
    if (tail()) {
      out << "entries " << tailStart << " to " << entries - 1 << " applied while writing\n";
    } else {
      out << "none\n";
    }
  }
  out << "lines: " << (bytewiseLines ? "byte-wise" : "general") << " mode";
  if (bytewiseLines) out << " up to " << t.bytewiseLineLimit << " bytes";
  out << ", the general way past " << t.occurrencesPerByte << " occurrences per byte, "
      << t.listedReplacements << " replacements listed\n";
  out << "segments: ";
  // barrierBytes can be non-zero with segments off, when no entry may cascade, so the flag
  // decides.
  if (segments) {
    out << barrierBytes << " barrier bytes, " << (segmentCascade ? "cells" : "line converter")
        << " for segments met first, memo of " << t.memoSlots << " slots and " << t.memoBytes
        << " bytes, whole for " << t.wholeLines << " lines when " << t.countedSegments
        << " segments took fewer replacing entries\n";
  } else {
    out << "none\n";
  }
  return out.str();
}

}  // namespace qem

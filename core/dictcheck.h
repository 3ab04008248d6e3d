#pragma once
// The dictionary linter: lines that can never convert anything, lines
// repeated, and entries that an earlier entry shadows. Findings are data;
// the batch command prints them.

#include <cstddef>
#include <string>
#include <vector>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

enum class DictionaryFindingKind {
  NoSeparator,           // no " - ": the line never converts anything
  EmptyKey,              // the line begins with " - ": it never converts anything
  KeyHoldsLineBreak,     // a pane line holds no break, so the key never matches
  Repeated,              // the same bytes as an earlier line
  RepeatedIgnoringCase,  // equal to an earlier line without regard to case (as add-if-absent sees
                         // it)
  Shadowed,              // an earlier entry's key occurs inside this entry's key
};

struct DictionaryFinding {
  DictionaryFindingKind kind;
  std::size_t line;         // index of the line with the finding, from 0
  std::size_t earlierLine;  // Repeated*, Shadowed: the earlier line's index
};

// Every finding, ordered by line. A repeated line is not reported as shadowed
// by the line it repeats as well.
std::vector<DictionaryFinding> CheckDictionary(const LineList& dictionary,
                                               const CodePage& codePage);

// What the finding means, for people: "repeats line 3", ... (line numbers from 1).
std::string DescribeFinding(const DictionaryFinding& finding, const LineList& dictionary,
                            const CodePage& codePage);

}  // namespace qem

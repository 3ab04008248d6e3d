#pragma once
// The dictionary linter: lines that can never convert anything, lines
// repeated, and entries that an earlier entry shadows. Findings are data;
// the batch command prints them.

#include <cstddef>
#include <string>
#include <string_view>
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
  ByteOrderMark,         // the first line begins with a UTF-8 byte order mark, which the key holds
  NulByte,               // the file holds a NUL byte here: nothing from it on is read
  SpaceBesideSeparator,  // the key ends, or the replacement begins, with a space
  TrailingSpace,         // the replacement ends with a space, which every conversion writes
  LooksLikeComment,      // begins with "#" yet holds a separator: a live entry
};

struct DictionaryFinding {
  DictionaryFindingKind kind;
  std::size_t line;         // index of the line with the finding, from 0
  std::size_t earlierLine;  // Repeated*, Shadowed: the earlier line's index
};

// Every finding, ordered by line. A repeated line is not reported as shadowed
// by the line it repeats as well. `fileBytes`, the file the list was read
// from, shows what reading left out (a NUL byte and all after it).
std::vector<DictionaryFinding> CheckDictionary(const LineList& dictionary, const CodePage& codePage,
                                               std::string_view fileBytes = {});

// What the finding means, for people: "repeats line 3", ... (line numbers from 1).
std::string DescribeFinding(const DictionaryFinding& finding, const LineList& dictionary,
                            const CodePage& codePage);

}  // namespace qem

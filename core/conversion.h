#pragma once
// The conversion: every source line is rewritten by each dictionary line in
// turn, as a case-insensitive replace-all, and the results form the result
// pane's text.

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// Replaces every occurrence of `key` in `text`, matched without regard to
// case by the locale, left to right and without overlap, by `replacement`.
// Text outside the occurrences keeps its case. An empty key changes nothing.
// Throws Error("Text exceeds memo capacity") when the result would be longer
// than `limit`.
std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view key,
                                 std::string_view replacement, const CodePage& codePage,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max());

// The replace-all on a text whose locale upper-cased copy is `upperText`,
// with the key upper-cased already. Returns how many occurrences it replaced;
// when some, `result` holds the new text, otherwise it is left as it was.
// `starts` (unless null) then holds where each replacement begins in it.
// Throws Error("Text exceeds memo capacity") as ReplaceAllIgnoreCase does.
std::size_t ReplaceAllPrepared(std::string_view text, std::string_view upperText,
                               std::string_view upperKey, std::string_view replacement,
                               const CodePage& codePage, std::size_t limit, std::string& result,
                               std::vector<std::size_t>* starts = nullptr);

// One source line through every entry, in dictionary order. Throws
// Error("Text exceeds memo capacity") when the working line would pass `limit`.
std::string ConvertLine(std::string_view line, const CompiledDictionary& dictionary,
                        std::size_t limit = kMemoCapacity);

// What one entry did to a line on its way through the dictionary.
struct TraceStep {
  std::size_t entry;         // the entry's index in the dictionary
  std::size_t replacements;  // at least one
  std::string_view text;     // the line after the entry
};

// ConvertLine, telling `onStep` about every entry that replaced something,
// in dictionary order; `text` stays valid only during the call. Returns the
// converted line.
std::string TraceLine(std::string_view line, const CompiledDictionary& dictionary,
                      std::size_t limit, const std::function<void(const TraceStep&)>& onStep);

// Converts every line of a source pane's text and appends each result and
// CR LF to `result` (which the caller has cleared). Runs the desktop's
// conversion (PieceConversion, core/engine) over the whole text as one
// piece, which gives the same bytes as the reference below. When the result would pass
// `capacity` it throws Error("Text exceeds memo capacity"); `result` then
// holds the lines finished before.
void ConvertPaneText(std::string_view sourcePaneText, const LineList& dictionary,
                     const CodePage& codePage, std::string& result,
                     std::size_t capacity = kMemoCapacity);

// The same, by the straightforward algorithm: one replace pass per source line
// per dictionary line. Kept as the reference the fast engine is tested against.
void ConvertPaneTextReference(std::string_view sourcePaneText, const LineList& dictionary,
                              const CodePage& codePage, std::string& result,
                              std::size_t capacity = kMemoCapacity);

}  // namespace qem

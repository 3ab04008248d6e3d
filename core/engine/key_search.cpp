#include "core/engine/key_search.h"

#include <algorithm>

namespace qem {
namespace {

// The cost model, in nanoseconds on a current desktop core (measured with
// bench/automaton.sh and the release build; only the ratios matter):
// - compiling the automaton: per key byte (trie, failure links, rows) and
//   per entry (its shape, the block converter's tables);
// - the automaton's conversion: per text byte;
// - the direct search: per entry and line (a call of the substring search
//   that finds nothing) and per entry and text byte (the first-byte search
//   and the compares where a key's first byte occurs).
constexpr double kCompilePerKeyByte = 90;
constexpr double kCompilePerEntry = 150;
constexpr double kAutomatonPerByte = 5;
constexpr double kDirectPerEntryLine = 10;
constexpr double kDirectPerEntryByte = 0.25;
// Below this the compile is not worth sparing: the automaton path, with
// its block mode, is then taken whatever the text.
constexpr double kNoticeableCompile = 2e6;

}  // namespace

TextExtent PaneTextExtent(std::string_view paneText) {
  // Every break of a pane text holds an LF (an LF may also be a trail byte).
  return {paneText.size(),
          static_cast<std::size_t>(std::count(paneText.begin(), paneText.end(), '\n')) + 1};
}

TextExtent RawTextExtent(std::string_view bytes) {
  const auto breaks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r') +
                                               std::count(bytes.begin(), bytes.end(), '\n'));
  return {bytes.size(), breaks + 1};
}

KeySearch ChooseKeySearch(const std::vector<CompiledEntry>& entries,
                          const std::optional<TextExtent>& text) {
  if (!text) return KeySearch::Automaton;
  std::size_t keyBytes = 0;
  for (const CompiledEntry& entry : entries) keyBytes += entry.upperKey.size();
  const auto count = static_cast<double>(entries.size());
  const double compile =
      kCompilePerKeyByte * static_cast<double>(keyBytes) + kCompilePerEntry * count;
  if (compile < kNoticeableCompile) return KeySearch::Automaton;
  const double automaton = compile + kAutomatonPerByte * static_cast<double>(text->bytes);
  const double direct = count * (kDirectPerEntryLine * static_cast<double>(text->lines) +
                                 kDirectPerEntryByte * static_cast<double>(text->bytes));
  return direct < automaton ? KeySearch::Direct : KeySearch::Automaton;
}

}  // namespace qem

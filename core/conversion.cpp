/*
 * Rewrites text by running it through the dictionary's entries in order, each a caseless
 * replace-all. One routine does the search and the splice on a text and its upper-cased copy; the
 * single-key call and the per-line walk both end there. The reference conversion goes line by
 * line, while the pane conversion hands its whole text to PieceConversion and collects what that
 * emits.
 */
#include "core/conversion.h"

#include <algorithm>

#include "core/capacity.h"
#include "core/dictionary.h"
#include "core/engine/piece_conversion.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace qem {
std::size_t ReplaceAllPrepared(std::string_view text, std::string_view upperText,
                               std::string_view upperKey, std::string_view replacement,
                               const CodePage& codePage, std::size_t limit, std::string& result,
                               std::vector<std::size_t>* starts) {
  // Occurrences are found in the upper-cased copy; positions carry over
  // because upper-casing keeps lengths. After each occurrence both copies
  // drop the same bytes and the search starts afresh on what is left.
  if (upperKey.empty() || text.empty()) return 0;
  std::string_view rest = text;
  std::string_view upperRest = upperText;
  std::size_t found = FindSubstring(upperRest, upperKey, codePage);
  if (found == std::string_view::npos) return 0;

  // Cleared only after a first hit, since callers count on an untouched result when nothing
  // matched. The result must not own the bytes that text or replacement view.
  result.clear();
  if (starts != nullptr) starts->clear();
  std::size_t replaced = 0;
  while (!upperRest.empty()) {
    if (found == std::string_view::npos) {
      result.append(rest);
      break;
    }
    result.append(rest.substr(0, found));
    if (starts != nullptr) starts->push_back(result.size());
    // The replacement never goes back into rest, so a pass cannot match its own output. Text
    // "abcAB" with key "AB" and replacement "x" gives "x", then "xcx", with starts 0 and 2 and a
    // count of 2.
    result.append(replacement);
    ++replaced;
    if (result.size() > limit) ThrowTextExceedsCapacity();
    const std::size_t drop = found + upperKey.size();
    rest.remove_prefix(drop);
    upperRest.remove_prefix(drop);
    found = FindSubstring(upperRest, upperKey, codePage);
  }
  // The check in the loop ran before the tail behind the last occurrence was appended, so the full
  // length is tested once more.
  if (result.size() > limit) ThrowTextExceedsCapacity();
  return replaced;
}

namespace {

// The replace-all with the key already upper-cased.
std::string ReplaceAllUpperKey(std::string_view text, std::string_view upperKey,
                               std::string_view replacement, const CodePage& codePage,
                               std::size_t limit) {
  if (upperKey.empty() || text.empty()) return std::string(text);
  std::string result;
  const std::string upperText = codePage.upper(text);
  if (ReplaceAllPrepared(text, upperText, upperKey, replacement, codePage, limit, result) == 0) {
    return std::string(text);
  }
  return result;
}

}  // namespace

std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view key,
                                 std::string_view replacement, const CodePage& codePage,
                                 std::size_t limit) {
  return ReplaceAllUpperKey(text, codePage.upper(key), replacement, codePage, limit);
}

std::string ConvertLine(std::string_view line, const CompiledDictionary& dictionary,
                        std::size_t limit) {
  return TraceLine(line, dictionary, limit, {});
}

std::string TraceLine(std::string_view line, const CompiledDictionary& dictionary,
                      std::size_t limit, const std::function<void(const TraceStep&)>& onStep) {
  const CodePage& codePage = dictionary.codePage();
  std::string working(line);
  std::string upper;
  std::string next;
  const std::vector<CompiledEntry>& entries = dictionary.entries();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const CompiledEntry& entry = entries[index];
    if (entry.upperKey.empty() || working.empty()) continue;
    // Upper-cased afresh because an earlier entry may have changed the line: with "a - b" before
    // "b - c", "a" becomes "b" and then "c"; in the reverse order it stops at "b".
    upper.assign(working);
    codePage.upperInPlace(upper.data(), upper.size());
    const std::size_t replaced = ReplaceAllPrepared(working, upper, entry.upperKey,
                                                    entry.replacement, codePage, limit, next);
    if (replaced == 0) continue;
    working.swap(next);
    if (onStep) onStep(TraceStep{index, replaced, working});
  }
  return working;
}

void ConvertPaneText(std::string_view sourcePaneText, const LineList& dictionary,
                     const CodePage& codePage, std::string& result, std::size_t capacity) {
  // The desktop's own conversion, given the whole text as one piece. Room
  // for the result as the source and a quarter more: replacements tend to
  // be longer than their keys, and reserved memory never written costs
  // nothing.
  if (result.empty()) {
    result.reserve(std::min(capacity, sourcePaneText.size() + sourcePaneText.size() / 4));
    AdviseLargePages(result.data(), result.capacity());
  }
  PieceConversion conversion(
      dictionary, codePage, [&result](std::string_view piece) { result.append(piece); }, capacity);
  conversion.add(sourcePaneText);
  conversion.finish();
}

void ConvertPaneTextReference(std::string_view sourcePaneText, const LineList& dictionary,
                              const CodePage& codePage, std::string& result, std::size_t capacity) {
  const CompiledDictionary compiled(dictionary, codePage);
  for (const std::string_view line : PaneLines(sourcePaneText)) {
    // ConvertLine throws when the working line alone passes capacity, even if a later entry would
    // shorten it; the append also counts the lines before and the break. With capacity 10 and 6
    // bytes held, a line of 2 fits and a line of 3 throws.
    AppendLineWithinCapacity(result, ConvertLine(line, compiled, capacity), capacity);
  }
}

}  // namespace qem

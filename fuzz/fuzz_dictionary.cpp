// Splitting dictionary lines, the substring search with its trail-byte rule,
// find by key and add-if-absent.
// Input: [code page][dictionary file bytes...]; the first line also serves as
// the text searched for each other line.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/dictionary.h"
#include "fuzz/fuzz_support.h"
#include "tests/reliability/reference_model.h"

namespace {

using namespace qem;

void CheckSplit(std::string_view line, const CodePage& codePage) {
  const DictionaryEntry entry = SplitDictionaryLine(line, codePage);
  const reference::Entry expected = reference::SplitDictionaryLine(line, codePage);
  fuzz::Check(entry.key == expected.key, "key differs");
  fuzz::Check(entry.replacement == expected.replacement, "replacement differs");
  // The pieces are views into the line: key first, replacement at its end.
  if (!entry.replacement.empty()) {
    fuzz::Check(line.ends_with(entry.replacement), "replacement is not the end of the line");
  }
  // A line made of a key and a replacement splits back into them when the
  // separator it adds is the first one.
  const std::string made = MakeDictionaryLine(entry.key, entry.replacement);
  if (FindSubstring(made, kSeparator, codePage) == entry.key.size()) {
    const DictionaryEntry again = SplitDictionaryLine(made, codePage);
    fuzz::Check(again.key == entry.key && again.replacement == entry.replacement,
                "made line does not split into its parts");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const CodePage& codePage = fuzz::PickCodePage(data[0]);
  const LineList lines = SplitIntoLines(fuzz::AsText(data + 1, size - 1));
  if (lines.empty()) return 0;

  const std::string_view text = lines.front();
  for (const std::string& line : lines) {
    CheckSplit(line, codePage);
    const std::size_t found = FindSubstring(text, line, codePage);
    fuzz::Check(found == reference::FindSubstring(text, line, codePage), "search differs");
    if (found != std::string::npos) {
      fuzz::Check(!codePage.isTrailByteAt(text, found), "found on a trail byte");
    }
  }

  // Find by key: the first line whose key is byte for byte the one asked for.
  for (const std::string& line : lines) {
    const std::string key = reference::SplitDictionaryLine(line, codePage).key;
    const auto match = FindByKey(lines, key, codePage);
    fuzz::Check(match.has_value(), "a line's own key is not found");
    std::size_t first = 0;
    while (reference::SplitDictionaryLine(lines[first], codePage).key != key) ++first;
    fuzz::Check(match->index == first, "find by key did not take the first match");
    fuzz::Check(
        match->replacement == reference::SplitDictionaryLine(lines[first], codePage).replacement,
        "find by key gave another replacement");
  }

  // Add if absent: each existing line, and the first line changed, once.
  LineList grown = lines;
  for (const std::string& line : {lines.back(), lines.front() + "\x01"}) {
    bool present = false;
    for (const std::string& existing : grown)
      present = present || codePage.equalIgnoreCase(existing, line);
    const std::size_t before = grown.size();
    const bool added = AddIfAbsent(grown, line, codePage);
    fuzz::Check(added == !present, "add if absent decided wrongly");
    fuzz::Check(grown.size() == before + (added ? 1 : 0),
                "add if absent changed the count wrongly");
    if (added) fuzz::Check(grown.back() == line, "add if absent appended something else");
  }
  return 0;
}

/*
 * Holds the rules for reading, searching and extending the raw dictionary lines. Splitting rests
 * on FindSubstring, and FindByKey splits each line anew, so an edited line needs no other update.
 * Loading and saving pass straight to the line list functions.
 */
#include "core/dictionary.h"

namespace qem {

std::size_t FindSubstring(std::string_view text, std::string_view pattern,
                          const CodePage& codePage) {
  if (pattern.empty() || text.empty()) return std::string_view::npos;
  if (codePage.kind() == CodePage::Kind::SingleByte) return text.find(pattern);

  // Occurrences must start on a character: walk the character starts up to
  // each candidate and pass over candidates that begin on a trail byte.
  std::size_t charStart = 0;
  // In page 932 the bytes 83 41 are one character: a search for "A" (41) hits position 1, but the
  // walk goes from 0 to 2, so the hit is passed over. The walk never goes back, even when it is
  // already beyond the next candidate.
  std::size_t from = 0;
  for (;;) {
    const std::size_t candidate = text.find(pattern, from);
    if (candidate == std::string_view::npos) return candidate;
    while (charStart < candidate) charStart += codePage.charLength(text, charStart);
    if (charStart == candidate) return candidate;
    // Moves on by one byte, not by the pattern's length, since a valid occurrence may overlap the
    // one passed over.
    from = candidate + 1;
  }
}

DictionaryEntry SplitDictionaryLine(std::string_view line, const CodePage& codePage) {
  const std::size_t sep = FindSubstring(line, kSeparator, codePage);
  if (sep != std::string_view::npos) {
    // "a - b - c" gives key "a" and replacement "b - c". Both are views into `line`, which must
    // outlive them.
    return {line.substr(0, sep), line.substr(sep + kSeparator.size())};
  }
  // No separator: the key is empty and the replacement skips two characters.
  std::size_t skip = 0;
  for (int i = 0; i < 2 && skip < line.size(); ++i) skip += codePage.charLength(line, skip);
  return {std::string_view{}, line.substr(skip)};
}

std::optional<KeyMatch> FindByKey(const LineList& dictionary, std::string_view key,
                                  const CodePage& codePage) {
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const DictionaryEntry entry = SplitDictionaryLine(dictionary[i], codePage);
    // An empty `key` matches the first line that has no separator or begins with one. The
    // replacement is copied, so it stays valid when the list changes.
    if (entry.key == key) return KeyMatch{i, std::string(entry.replacement)};
  }
  return std::nullopt;
}

bool AddIfAbsent(LineList& dictionary, const std::string& line, const CodePage& codePage) {
  for (const auto& existing : dictionary) {
    // Whole lines are compared, so a line with a known key but another replacement is still
    // appended.
    if (codePage.equalIgnoreCase(existing, line)) return false;
  }
  dictionary.push_back(line);
  return true;
}

std::string MakeDictionaryLine(std::string_view key, std::string_view replacement) {
  std::string line;
  line.reserve(key.size() + kSeparator.size() + replacement.size());
  line.append(key).append(kSeparator).append(replacement);
  return line;
}

void LoadDictionary(LineList& dictionary, const std::string& fileName) {
  ReadLineList(fileName, dictionary);
}

void SaveDictionary(const LineList& dictionary, const std::string& fileName) {
  WriteLineList(fileName, dictionary);
}

}  // namespace qem

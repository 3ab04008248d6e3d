#pragma once
// The substitution dictionary: raw lines "key - replacement", held in file
// order, unsorted, duplicates allowed. Keys and replacements are worked out
// from a line whenever they are needed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

inline constexpr std::string_view kSeparator = " - ";

// First position of `pattern` in `text`, byte for byte, or npos. An empty
// pattern is never found, nothing is found in an empty text, and in a
// multi-byte code page an occurrence that would begin on a trail byte is
// passed over.
std::size_t FindSubstring(std::string_view text, std::string_view pattern,
                          const CodePage& codePage);

struct DictionaryEntry {
  std::string_view key;
  std::string_view replacement;
};

// Splits at the first separator. A line without one has an empty key and, as
// replacement, the line without its first two characters.
DictionaryEntry SplitDictionaryLine(std::string_view line, const CodePage& codePage);

struct KeyMatch {
  std::size_t index;
  std::string replacement;
};

// The first line whose key equals `key` byte for byte (letter case counts).
std::optional<KeyMatch> FindByKey(const LineList& dictionary, std::string_view key,
                                  const CodePage& codePage);

// Appends `line` unless a line equal to it without regard to case (by the
// locale) is present. Returns true when it appended.
bool AddIfAbsent(LineList& dictionary, const std::string& line, const CodePage& codePage);

// The line "key - replacement".
std::string MakeDictionaryLine(std::string_view key, std::string_view replacement);

// Replaces the list with the file's lines by the reading rule. When the file
// cannot be opened it throws Error("Cannot open file %s") and the list stays
// as it was (a reload clears it first itself).
void LoadDictionary(LineList& dictionary, const std::string& fileName);

// Writes the whole list to the file (atomically).
void SaveDictionary(const LineList& dictionary, const std::string& fileName);

}  // namespace qem

/*
 * Examines a dictionary and returns findings on lines that cannot convert, that repeat, or whose
 * key holds an earlier key. The check looks for a NUL byte in the raw file, tests the lines one by
 * one, compares them for repeats, and last searches for shadowing among the lines that are not
 * repeats. Findings carry indexes from 0; describing one needs the same dictionary that was
 * checked and gives numbers from 1.
 */
#include "core/dictcheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/engine/key_automaton.h"

namespace qem {
namespace {

// Up to this many lines every pair is compared without regard to case; above
// it only lines with the same caseless form (below) are, since the locale
// comparison is too slow for all pairs of a large dictionary.
constexpr std::size_t kPairwiseLimit = 256;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Each character replaced by the first character met so far that the locale
// takes for equal to it without regard to case: lines equal without regard
// to case, character for character, get the same form. (Upper-casing alone
// would also merge characters the locale keeps apart, such as i and dotless
// i under rules other than the Turkish ones, and leave many lines to compare
// pairwise.)
class CaselessForms {
 public:
  explicit CaselessForms(const CodePage& codePage) : codePage_(codePage) {}

  // Forms depend on which characters were met first, so they compare only within one object. Once
  // "aB" has given "aB", "Ab" gives "aB" too, as A maps to a and b to B. The text is stepped
  // through by whole characters, so a trail byte is not mapped by itself.
  std::string of(std::string_view line) {
    std::string form;
    form.reserve(line.size());
    for (std::size_t pos = 0; pos < line.size();) {
      const std::size_t length = codePage_.charLength(line, pos);
      form += representative(line.substr(pos, length));
      pos += length;
    }
    return form;
  }

 private:
  // The locale is asked only when a character first appears, and only about characters with the
  // same upper case. The returned reference stays valid as the map grows, since unordered_map
  // keeps its elements in place.
  const std::string& representative(std::string_view character) {
    const auto known = representatives_.find(std::string(character));
    if (known != representatives_.end()) return known->second;
    std::vector<std::string>& sameUpper = byUpper_[codePage_.upper(character)];
    std::string chosen(character);
    for (const std::string& candidate : sameUpper) {
      if (codePage_.equalIgnoreCase(candidate, character)) {
        chosen = candidate;
        break;
      }
    }
    if (chosen == character) sameUpper.push_back(chosen);
    return representatives_.emplace(std::string(character), chosen).first->second;
  }

  const CodePage& codePage_;
  std::unordered_map<std::string, std::string> representatives_;
  std::unordered_map<std::string, std::vector<std::string>> byUpper_;
};

bool IsSpace(char c) { return c == ' '; }

// Needs a separator past position 0, so that the key has a last character to look at. In "a  - b"
// the separator is found at 2 and the key is "a " with its space, which is reported. One line can
// collect several findings.
void CheckLineShape(const LineList& dictionary, std::size_t i, std::size_t separator,
                    std::vector<DictionaryFinding>& findings) {
  const std::string_view line = dictionary[i];
  const std::string_view key = line.substr(0, separator);
  const std::string_view replacement = line.substr(separator + kSeparator.size());
  if (i == 0 && key.starts_with(kUtf8ByteOrderMark)) {
    findings.push_back({DictionaryFindingKind::ByteOrderMark, i, i});
  }
  if (line.starts_with('#')) findings.push_back({DictionaryFindingKind::LooksLikeComment, i, i});
  // A replacement of spaces only is meant; a space beside words rarely is.
  const bool replacementAllSpaces = replacement.find_first_not_of(' ') == std::string_view::npos;
  // An empty replacement counts as all spaces too, because find_first_not_of returns npos for it;
  // that guards front() here and back() below.
  if (IsSpace(key.back()) || (!replacementAllSpaces && IsSpace(replacement.front()))) {
    findings.push_back({DictionaryFindingKind::SpaceBesideSeparator, i, i});
  }
  if (!replacementAllSpaces && IsSpace(replacement.back())) {
    findings.push_back({DictionaryFindingKind::TrailingSpace, i, i});
  }
}

// The first separator decides: "a - b - c" has the key "a" and the replacement "b - c". The order
// of the branches matters, since CheckLineShape may run only on a line with a non-empty key.
void CheckStructure(const LineList& dictionary, const CodePage& codePage,
                    std::vector<DictionaryFinding>& findings) {
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const std::string& line = dictionary[i];
    const std::size_t separator = FindSubstring(line, kSeparator, codePage);
    if (separator == std::string_view::npos) {
      findings.push_back({DictionaryFindingKind::NoSeparator, i, i});
    } else if (separator == 0) {
      findings.push_back({DictionaryFindingKind::EmptyKey, i, i});
    } else if (std::string_view(line).substr(0, separator).find_first_of("\r\n") !=
               std::string_view::npos) {
      findings.push_back({DictionaryFindingKind::KeyHoldsLineBreak, i, i});
    } else {
      CheckLineShape(dictionary, i, separator, findings);
    }
  }
}

// For each line the earlier line it repeats, if any (the first such line).
std::vector<DictionaryFinding> FindRepeats(const LineList& dictionary, const CodePage& codePage) {
  std::vector<DictionaryFinding> repeats;
  std::unordered_map<std::string_view, std::size_t> firstExact;
  std::unordered_map<std::string, std::vector<std::size_t>> byForm;
  CaselessForms forms(codePage);
  const bool pairwise = dictionary.size() <= kPairwiseLimit;
  std::vector<std::size_t> unique;  // lines that repeat no earlier line
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const std::string& line = dictionary[i];
    const auto [exact, inserted] = firstExact.emplace(line, i);
    // Names the first line with these bytes, even if that one is itself a repeat: of "a - x", "A -
    // x", "A - x" the second repeats the first without regard to case, and the third repeats the
    // second exactly.
    if (!inserted) {
      repeats.push_back({DictionaryFindingKind::Repeated, i, exact->second});
      continue;
    }
    std::vector<std::size_t>& sameForm = byForm[pairwise ? std::string() : forms.of(line)];
    // With 256 lines or fewer the candidates are all earlier unique lines, from 257 on just those
    // with the same form. Both lists run in ascending order, so the match is the earliest one.
    const std::vector<std::size_t>& earlier = pairwise ? unique : sameForm;
    const auto match = std::find_if(earlier.begin(), earlier.end(), [&](std::size_t e) {
      return codePage.equalIgnoreCase(dictionary[e], line);
    });
    if (match != earlier.end()) {
      repeats.push_back({DictionaryFindingKind::RepeatedIgnoringCase, i, *match});
      continue;
    }
    unique.push_back(i);
    sameForm.push_back(i);
  }
  return repeats;
}

// Relies on one compiled entry per line, in line order, as j indexes keys, repeated and the
// findings alike. An earlier key inside a later one takes the text away first: with "ab - x"
// before "abc - y", "abc" is already "xc" when the second entry runs.
void FindShadowed(const LineList& dictionary, const CodePage& codePage,
                  const std::vector<bool>& repeated, std::vector<DictionaryFinding>& findings) {
  const CompiledDictionary compiled(dictionary, codePage);
  std::vector<std::string_view> keys;
  for (const auto& entry : compiled.entries()) keys.push_back(entry.upperKey);
  const KeyAutomaton automaton(keys);
  KeyAutomaton::Marks marks;
  marks.prepare(automaton.stateCount());
  for (std::uint32_t j = 0; j < keys.size(); ++j) {
    if (keys[j].empty() || repeated[j]) continue;
    std::uint32_t earliest = automaton.earliestInside(j);
    if (earliest >= j) continue;
    // The automaton sees bytes; the search the conversion makes passes over
    // an occurrence that begins inside a character (a trail byte).
    if (FindSubstring(keys[j], keys[earliest], codePage) == std::string_view::npos) {
      // Another earlier key may still qualify, so the scan starts over from j and keeps the lowest
      // index that the search confirms. In code page 932 the byte of "A" can be the second half of
      // a two-byte character, and such a hit does not count.
      earliest = j;
      automaton.scan(keys[j], marks, [&](std::uint32_t inside) {
        if (inside < earliest &&
            FindSubstring(keys[j], keys[inside], codePage) != std::string_view::npos) {
          earliest = inside;
        }
      });
      if (earliest >= j) continue;
    }
    findings.push_back({DictionaryFindingKind::Shadowed, j, earliest});
  }
}

// The line a NUL byte in the file stands on: reading ends the text there.
std::optional<std::size_t> LineOfNul(std::string_view fileBytes) {
  const std::size_t nul = fileBytes.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  const std::string_view before = fileBytes.substr(0, nul);
  // With "a\r\nb" before the NUL, two lines and no closing break give index 1, the line begun;
  // with "a\r\n", one line and a closing break also give 1, the line about to begin.
  const std::size_t whole = SplitIntoLines(before).size();
  const bool endsWithBreak = before.empty() || before.back() == '\r' || before.back() == '\n';
  return endsWithBreak ? whole : whole - 1;
}

std::string LineNumber(std::size_t index) { return std::to_string(index + 1); }

}  // namespace

std::vector<DictionaryFinding> CheckDictionary(const LineList& dictionary, const CodePage& codePage,
                                               std::string_view fileBytes) {
  std::vector<DictionaryFinding> findings;
  if (const auto nul = LineOfNul(fileBytes)) {
    findings.push_back({DictionaryFindingKind::NulByte, *nul, *nul});
  }
  CheckStructure(dictionary, codePage, findings);
  const std::vector<DictionaryFinding> repeats = FindRepeats(dictionary, codePage);
  std::vector<bool> repeated(dictionary.size(), false);
  // Filled before FindShadowed runs, which passes over these lines whatever other key they may
  // hold.
  for (const auto& repeat : repeats) repeated[repeat.line] = true;
  findings.insert(findings.end(), repeats.begin(), repeats.end());
  FindShadowed(dictionary, codePage, repeated, findings);
  // Stable, so findings on the same line keep the order they were added in: NUL byte, structure,
  // repeat, shadowing.
  std::stable_sort(
      findings.begin(), findings.end(),
      [](const DictionaryFinding& a, const DictionaryFinding& b) { return a.line < b.line; });
  return findings;
}

std::string DescribeFinding(const DictionaryFinding& finding, const LineList& dictionary,
                            const CodePage& codePage) {
  switch (finding.kind) {
    case DictionaryFindingKind::NoSeparator:
      return "no separator \" - \": the line never converts anything";
    case DictionaryFindingKind::EmptyKey:
      return "empty key: the line never converts anything";
    case DictionaryFindingKind::KeyHoldsLineBreak:
      return "the key holds a line break: it never matches, as lines hold none";
    case DictionaryFindingKind::Repeated:
      return "repeats line " + LineNumber(finding.earlierLine);
    case DictionaryFindingKind::RepeatedIgnoringCase:
      return "repeats line " + LineNumber(finding.earlierLine) + " without regard to case";
    case DictionaryFindingKind::ByteOrderMark:
      return "a UTF-8 byte order mark begins the key: the entry never matches text without one";
    case DictionaryFindingKind::NulByte:
      return "a NUL byte: reading stops there, so nothing from it on is in the dictionary";
    case DictionaryFindingKind::SpaceBesideSeparator:
      return "a space beside the separator belongs to the key or the replacement: the key only "
             "matches with it, the replacement writes it";
    case DictionaryFindingKind::TrailingSpace:
      return "a space ends the replacement: each conversion writes it, unseen, after the "
             "replacement";
    case DictionaryFindingKind::LooksLikeComment:
      return "looks like a comment but is a live entry: its key is replaced wherever it occurs";
    case DictionaryFindingKind::Shadowed: {
      // Split again from the line to show the key as written, since the shadow search worked on
      // upper-cased keys.
      const std::string_view key =
          SplitDictionaryLine(dictionary[finding.earlierLine], codePage).key;
      return "shadowed by line " + LineNumber(finding.earlierLine) + ", whose key \"" +
             std::string(key) +
             "\" occurs inside this key: the entry only matches text that replacements from "
             "that line on create";
    }
  }
  return {};
}

}  // namespace qem

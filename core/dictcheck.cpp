#include "core/dictcheck.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/engine/key_automaton.h"

namespace qem {
namespace {

// Up to this many lines every pair is compared without regard to case; above
// it only lines whose upper-cased forms are equal are (the locale comparison
// is too slow for all pairs of a large dictionary).
constexpr std::size_t kPairwiseLimit = 2000;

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
    }
  }
}

// For each line the earlier line it repeats, if any (the first such line).
std::vector<DictionaryFinding> FindRepeats(const LineList& dictionary, const CodePage& codePage) {
  std::vector<DictionaryFinding> repeats;
  std::unordered_map<std::string_view, std::size_t> firstExact;
  std::unordered_map<std::string, std::vector<std::size_t>> byUpper;
  std::vector<std::size_t> unique;  // lines that repeat no earlier line
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const std::string& line = dictionary[i];
    const auto [exact, inserted] = firstExact.emplace(line, i);
    if (!inserted) {
      repeats.push_back({DictionaryFindingKind::Repeated, i, exact->second});
      continue;
    }
    std::vector<std::size_t>& sameUpper = byUpper[codePage.upper(line)];
    const std::vector<std::size_t>& earlier =
        dictionary.size() <= kPairwiseLimit ? unique : sameUpper;
    const auto match = std::find_if(earlier.begin(), earlier.end(), [&](std::size_t e) {
      return codePage.equalIgnoreCase(dictionary[e], line);
    });
    if (match != earlier.end()) {
      repeats.push_back({DictionaryFindingKind::RepeatedIgnoringCase, i, *match});
      continue;
    }
    unique.push_back(i);
    sameUpper.push_back(i);
  }
  return repeats;
}

void FindShadowed(const LineList& dictionary, const CodePage& codePage,
                  const std::vector<bool>& repeated, std::vector<DictionaryFinding>& findings) {
  const CompiledDictionary compiled(dictionary, codePage);
  std::vector<std::string_view> keys;
  for (const auto& entry : compiled.entries()) keys.push_back(entry.upperKey);
  const KeyAutomaton automaton(keys);
  for (std::uint32_t j = 0; j < keys.size(); ++j) {
    if (keys[j].empty() || repeated[j]) continue;
    const std::uint32_t earliest = automaton.earliestInside(j);
    if (earliest < j) findings.push_back({DictionaryFindingKind::Shadowed, j, earliest});
  }
}

std::string LineNumber(std::size_t index) { return std::to_string(index + 1); }

}  // namespace

std::vector<DictionaryFinding> CheckDictionary(const LineList& dictionary,
                                               const CodePage& codePage) {
  std::vector<DictionaryFinding> findings;
  CheckStructure(dictionary, codePage, findings);
  const std::vector<DictionaryFinding> repeats = FindRepeats(dictionary, codePage);
  std::vector<bool> repeated(dictionary.size(), false);
  for (const auto& repeat : repeats) repeated[repeat.line] = true;
  findings.insert(findings.end(), repeats.begin(), repeats.end());
  FindShadowed(dictionary, codePage, repeated, findings);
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
    case DictionaryFindingKind::Shadowed: {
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

/*
 * Checks the choice between searching a text for the keys directly and compiling an automaton
 * first. Generated dictionaries and text extents go straight into ChooseKeySearch, then the extent
 * functions are checked by themselves. The last test takes both through SharedFastDictionary,
 * where the order of calls matters because each result depends on the dictionary kept by the call
 * before.
 */
#include "core/engine/key_search.h"

#include <gtest/gtest.h>

#include <string>

#include "core/conversion.h"
#include "core/engine/dictionary_cache.h"

namespace qem {
namespace {

// `entries` entries with distinct keys of `keyLength` bytes.
std::vector<CompiledEntry> Entries(std::size_t entries, std::size_t keyLength) {
  std::vector<CompiledEntry> compiled;
  for (std::size_t i = 0; i < entries; ++i) {
    std::string key(keyLength, 'A');
    // Writes i in base 26, lowest digit first: 26 gives "ABAA..." and 27 gives "BBAA...". Keys
    // stay distinct only while `entries` is at most 26 to the power `keyLength`; beyond that the
    // high digits are dropped and keys repeat.
    for (std::size_t n = i, at = 0; n > 0 && at < keyLength; n /= 26, ++at) {
      key[at] = static_cast<char>('A' + n % 26);
    }
    compiled.push_back({key, key, "x"});
  }
  return compiled;
}

TEST(ChooseKeySearch, DirectOnlyWhereCompilingCostsMoreThanSearching) {
  struct Case {
    const char* what;
    std::size_t entries;
    std::size_t keyLength;
    std::optional<TextExtent> text;
    KeySearch expected;
  } cases[] = {
      {"a text of unknown size", 200000, 12, std::nullopt, KeySearch::Automaton},
      {"one line, 200,000 entries", 200000, 12, TextExtent{26, 1}, KeySearch::Direct},
      {"one line, 20,000 entries", 20000, 12, TextExtent{100, 1}, KeySearch::Direct},
      {"an empty text, 20,000 entries", 20000, 12, TextExtent{0, 1}, KeySearch::Direct},
      {"10 MB, 200,000 entries", 200000, 12, TextExtent{10000000, 200000}, KeySearch::Automaton},
      {"100 lines, 20,000 entries", 20000, 12, TextExtent{8000, 100}, KeySearch::Automaton},
      {"a compile too cheap to matter", 100, 12, TextExtent{26, 1}, KeySearch::Automaton},
      {"a 1,000-entry dictionary, 10 MB", 1000, 6, TextExtent{10000000, 200000},
       KeySearch::Automaton},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseKeySearch(Entries(c.entries, c.keyLength), c.text), c.expected) << c.what;
  }
}

TEST(ChooseKeySearch, ExtentsBoundTheLinesFromAbove) {
  EXPECT_EQ(PaneTextExtent("ab\r\ncd\r\n").lines, 3u);
  EXPECT_EQ(PaneTextExtent("").lines, 1u);
  // CR and LF each count as a possible break here, so CR LF counts twice: four break bytes plus
  // one give 5.
  EXPECT_EQ(RawTextExtent("a\rb\nc\r\n").bytes, 7u);
  EXPECT_EQ(RawTextExtent("a\rb\nc\r\n").lines, 5u);
}

// The kept dictionary of the desktop's ReConvert: one compiled for a small
// text serves the next small text; a large text compiles the automaton, and
// once compiled the automaton serves every text.
TEST(ChooseKeySearch, TheKeptDictionaryKeepsItsAutomaton) {
  const auto page = MakeCodePage("1252");
  LineList dictionary;
  for (const CompiledEntry& entry : Entries(4000, 10)) dictionary.push_back(entry.key + " - x");
  // Begins with the key of entry 26, so the conversion at the end has exactly one replacement to
  // make.
  const std::string small = "ABAAAAAAAA and more\r\n";
  std::string large;
  for (int i = 0; i < 200; ++i) large += small;

  const auto direct = SharedFastDictionary(dictionary, *page, PaneTextExtent(small));
  EXPECT_EQ(direct->keySearch(), KeySearch::Direct);
  // Compares pointers: the same object must come back, not an equal one compiled again.
  EXPECT_EQ(SharedFastDictionary(dictionary, *page, PaneTextExtent(small)), direct);
  const auto compiled = SharedFastDictionary(dictionary, *page, PaneTextExtent(large));
  EXPECT_EQ(compiled->keySearch(), KeySearch::Automaton);
  EXPECT_EQ(SharedFastDictionary(dictionary, *page, PaneTextExtent(small)), compiled);

  std::string result;
  ConvertPaneText(small, dictionary, *page, result);
  EXPECT_EQ(result, "x and more\r\n");
}

}  // namespace
}  // namespace qem

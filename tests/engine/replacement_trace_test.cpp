// The step-by-step trace of a line and the per-entry replacement counts:
// the text after the last step is the converted line, byte for byte, and
// the counts are the trace's, whatever the code page.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_search.h"
#include "core/engine/lines_converter.h"
#include "core/replacement_count.h"
#include "random_cases.h"

namespace qem {
namespace {

using Steps = std::vector<std::tuple<std::size_t, std::size_t, std::string>>;

Steps Trace(const std::string& line, const CompiledDictionary& compiled, std::string* result) {
  Steps steps;
  *result = TraceLine(line, compiled, kMemoCapacity, [&](const TraceStep& step) {
    steps.emplace_back(step.entry, step.replacements, std::string(step.text));
  });
  return steps;
}

struct TraceCase {
  const char* codePage;
  LineList dictionary;
  std::string line;
  Steps steps;  // (entry index, replacements, text after it)
};

TEST(TraceLine, GivesEachEntryThatChangedTheLineInDictionaryOrder) {
  const std::vector<TraceCase> cases = {
      {"1252", {"aa - x"}, "aaaa", {{0, 2, "xx"}}},
      {"1252", {"aa - x"}, "aaa", {{0, 1, "xa"}}},
      {"1252", {"a - b", "b - c"}, "a", {{0, 1, "b"}, {1, 1, "c"}}},
      {"1252", {"b - c", "a - b"}, "a", {{1, 1, "b"}}},
      {"1252", {"ab - Q"}, "xAbyaBz", {{0, 2, "xQyQz"}}},
      // An earlier entry uses up what a later one would have matched; a
      // line with no separator, a blank line and an empty key are no entries.
      {"1252",
       {"^fyi - for your ^info", "", "no separator", " - gone", "^info - information",
        "fyi - never"},
       "^FYI: ^info",
       {{0, 1, "for your ^info: ^info"}, {4, 2, "for your information: information"}}},
      // Changed and changed back: both steps count though the line ends as it began.
      {"1252", {"cat - dog", "dog - cat"}, "Cat", {{0, 1, "dog"}, {1, 1, "cat"}}},
      {"1252", {"x - "}, "xXy", {{0, 2, "y"}}},
      // Cyrillic letters fold by the code page: a lower-case key matches capitals.
      {"1251", {"\xE0\xE1 - \xF1"}, "\xC0\xC1\xE0\xC1", {{0, 2, "\xF1\xF1"}}},
      // 932: bytes 82 81 are one character (full-width a); a key that
      // begins on its trail byte 81 is passed over, one on a character is not.
      {"932", {"\x81\x41 - T"}, "\x82\x81\x41", {}},
      {"932", {"\x81\x41 - T"}, "\x81\x41\x82\x81\x41", {{0, 1, "T\x82\x81\x41"}}},
      {"932", {"\x81 - T", "\x82\x81 - b"}, "\x82\x81", {{1, 1, "b"}}},
      {"utf-8", {"\xD0\xB6 - z"}, "\xD0\x96\xD0\xB6", {{0, 2, "zz"}}},
  };
  for (const TraceCase& c : cases) {
    const auto codePage = MakeCodePage(c.codePage);
    const CompiledDictionary compiled(c.dictionary, *codePage);
    std::string result;
    EXPECT_EQ(Trace(c.line, compiled, &result), c.steps) << c.codePage << " " << c.line;
    EXPECT_EQ(result, ConvertLine(c.line, compiled)) << c.line;
    // The counter agrees with the trace on every entry.
    const FastDictionary fast(c.dictionary, *codePage, KeySearch::Automaton);
    ReplacementCounter counter(fast);
    Steps counted;
    EXPECT_EQ(std::string(counter.count(c.line, kMemoCapacity,
                                        [&](const TraceStep& step) {
                                          counted.emplace_back(step.entry, step.replacements,
                                                               std::string(step.text));
                                        })),
              result)
        << c.line;
    EXPECT_EQ(counted, c.steps) << c.codePage << " " << c.line;
    std::vector<EntryTally> expected(c.dictionary.size());
    for (const auto& [entry, replacements, text] : c.steps) {
      expected[entry].replacements += replacements;
      ++expected[entry].lines;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(counter.tallies()[i].replacements, expected[i].replacements) << c.line << " " << i;
      EXPECT_EQ(counter.tallies()[i].lines, expected[i].lines) << c.line << " " << i;
    }
    EXPECT_EQ(counter.changedLines(), c.steps.empty() ? 0u : 1u);
  }
}

class TraceAgainstConversion : public testing::TestWithParam<test::Alphabet> {
 protected:
  void SetUp() override { codePage_ = MakeCodePage(GetParam().codePage); }

  // Every line through the trace, the fast engine and the counter: the last
  // step is the engine's line, and the counts over all lines are the trace's.
  void Check(const LineList& dictionary, const std::vector<std::string>& lines,
             const std::string& what) {
    const CompiledDictionary compiled(dictionary, *codePage_);
    const FastDictionary fast(dictionary, *codePage_, KeySearch::Automaton);
    FastLineConverter converter(fast);
    ReplacementCounter counter(fast);
    std::vector<EntryTally> expected(dictionary.size());
    std::uint64_t changed = 0;
    for (const std::string& line : lines) {
      std::string traced;
      const Steps steps = Trace(line, compiled, &traced);
      const std::string last = steps.empty() ? line : std::get<2>(steps.back());
      ASSERT_EQ(last, traced);
      ASSERT_EQ(last, std::string(converter.convert(line, kMemoCapacity)))
          << what << "\nline " << testing::PrintToString(line);
      Steps counted;
      const std::string_view result =
          counter.count(line, kMemoCapacity, [&](const TraceStep& step) {
            counted.emplace_back(step.entry, step.replacements, std::string(step.text));
          });
      ASSERT_EQ(std::string(result), last) << what << "\nline " << testing::PrintToString(line);
      // Step by step the same as the trace: --explain shows the counter's steps.
      ASSERT_EQ(counted, steps) << what << "\nline " << testing::PrintToString(line);
      for (const auto& [entry, replacements, text] : steps) {
        expected[entry].replacements += replacements;
        ++expected[entry].lines;
      }
      changed += steps.empty() ? 0 : 1;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(counter.tallies()[i].replacements, expected[i].replacements)
          << what << "\nentry " << i << ": " << testing::PrintToString(dictionary[i]);
      ASSERT_EQ(counter.tallies()[i].lines, expected[i].lines) << what << "\nentry " << i;
    }
    ASSERT_EQ(counter.changedLines(), changed) << what;
    ASSERT_EQ(counter.lines(), lines.size());
  }

  std::unique_ptr<CodePage> codePage_;
};

std::string Describe(const LineList& dictionary, unsigned seed) {
  std::string out = "seed " + std::to_string(seed) + ", dictionary:";
  for (const auto& line : dictionary) out += "\n  " + testing::PrintToString(line);
  return out;
}

TEST_P(TraceAgainstConversion, RandomDictionariesAndLines) {
  for (unsigned seed = 1; seed <= 2500; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 31u);
    const LineList dictionary = maker.dictionary(maker.chance(5) ? 200 : 14);
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(maker.word(0, 14));
    ASSERT_NO_FATAL_FAILURE(Check(dictionary, lines, Describe(dictionary, seed)));
  }
}

// Replacements that feed later keys: the counter scans the line again after them.
TEST_P(TraceAgainstConversion, RandomCascades) {
  for (unsigned seed = 1; seed <= 800; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 7u + 3u);
    const LineList dictionary = maker.cascadeDictionary(maker.number(1, 40));
    std::vector<std::string> vocabulary;
    for (int i = maker.number(0, 6); i > 0; --i) vocabulary.push_back(maker.letters(1, 5));
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(maker.wordsLine(vocabulary, 8));
    ASSERT_NO_FATAL_FAILURE(Check(dictionary, lines, Describe(dictionary, seed)));
  }
}

// What the engine reports while it converts: lines converted from edits
// with their entries, the others counted by a ReplacementCounter.
class CountingSink : public ReplacementSink {
 public:
  explicit CountingSink(const FastDictionary& dictionary)
      : counter_(dictionary), tallies_(dictionary.entries().size()) {}
  void replacedInLine(std::span<const std::uint16_t> entries) override {
    ++lines_;
    std::vector<bool> seen(tallies_.size());
    for (const std::uint16_t entry : entries) {
      ++tallies_[entry].replacements;
      if (!seen[entry]) ++tallies_[entry].lines;
      seen[entry] = true;
    }
  }
  void convertedElsewhere(std::string_view line) override { counter_.count(line, kMemoCapacity); }
  std::vector<EntryTally> tallies() const {
    std::vector<EntryTally> all = tallies_;
    AddTallies(all, counter_.tallies());
    return all;
  }
  std::uint64_t lines() const { return lines_ + counter_.lines(); }

 private:
  ReplacementCounter counter_;
  std::vector<EntryTally> tallies_;
  std::uint64_t lines_ = 0;
};

// The engine's own report of its edits, on panes of many lines (converted in
// blocks where the dictionary allows), gives the trace's counts.
TEST_P(TraceAgainstConversion, WhatTheEngineReportsCountsAsTheTrace) {
  for (unsigned seed = 1; seed <= 600; ++seed) {
    test::CaseMaker maker(GetParam(), seed * 13u + 5u);
    const LineList dictionary = seed % 4 == 0 ? maker.cascadeDictionary(maker.number(1, 30))
                                              : maker.dictionary(maker.chance(10) ? 120 : 16);
    const CompiledDictionary compiled(dictionary, *codePage_);
    const FastDictionary fast(dictionary, *codePage_, KeySearch::Automaton);
    std::string pane;
    for (int i = maker.number(1, 80); i > 0; --i) pane += maker.word(0, 12) + "\r\n";
    std::vector<EntryTally> expected(dictionary.size());
    std::uint64_t lines = 0;
    std::string traced;
    for (const std::string_view line : PaneLines(pane)) {
      ++lines;
      TraceLine(line, compiled, kMemoCapacity, [&](const TraceStep& step) {
        expected[step.entry].replacements += step.replacements;
        ++expected[step.entry].lines;
      });
      traced += ConvertLine(line, compiled) + "\r\n";
    }
    CountingSink sink(fast);
    LinesConverter converter(fast);
    converter.setReplacementSink(&sink);
    std::string result;
    converter.convert(pane, result, kMemoCapacity);
    ASSERT_EQ(result, traced) << Describe(dictionary, seed);
    ASSERT_EQ(sink.lines(), lines) << Describe(dictionary, seed);
    const std::vector<EntryTally> counted = sink.tallies();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(counted[i].replacements, expected[i].replacements)
          << Describe(dictionary, seed) << "\nentry " << i;
      ASSERT_EQ(counted[i].lines, expected[i].lines)
          << Describe(dictionary, seed) << "\nentry " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, TraceAgainstConversion, testing::ValuesIn(test::Alphabets()));

}  // namespace
}  // namespace qem

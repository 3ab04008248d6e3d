// Micro benchmarks of the engine's pieces: building the key automaton,
// scanning with it, converting lines and whole panes (by blocks and line by
// line), and the two key searches of a large dictionary.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_automaton.h"
#include "core/engine/key_search.h"
#include "core/engine/lines_converter.h"

namespace qem {
namespace {

std::string Letters(std::mt19937& random, std::size_t length) {
  std::string s;
  for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('a' + random() % 26);
  return s;
}

// Keys get 2 to keyLength + 1 letters: with keyLength 8, 2 + random() % 8 gives 2 to 9.
// Replacements are entry numbers, digits only, so no entry can match what an earlier one produced.
// The fixed seed gives the same lines for the same arguments.
LineList Dictionary(std::size_t entries, std::size_t keyLength) {
  std::mt19937 random(1);
  LineList lines;
  for (std::size_t i = 0; i < entries; ++i) {
    lines.push_back(Letters(random, 2 + random() % keyLength) + " - " + std::to_string(i));
  }
  return lines;
}

// The result can run up to 9 bytes past the asked size, as the loop checks before it adds a word
// and its separator; the rates below therefore use text.size().
std::string Text(std::size_t bytes) {
  std::mt19937 random(2);
  std::string text;
  while (text.size() < bytes) {
    text += Letters(random, 3 + random() % 6);
    // A line ends after a word that stops less than 8 bytes past a multiple of 80. A first word of
    // 5 letters thus stands alone on its line, while a word that brings the text to 79 bytes is
    // followed by a space.
    text += text.size() % 80 < 8 ? "\r\n" : " ";
  }
  return text;
}

void BuildAutomaton(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = Dictionary(static_cast<std::size_t>(state.range(0)), 8);
  for (auto _ : state) {
    // Both building and destroying the dictionary are timed; its lines are made before the loop.
    FastDictionary fast(dictionary, *codePage);
    benchmark::DoNotOptimize(fast.automaton().stateCount());
  }
}
BENCHMARK(BuildAutomaton)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ScanText(benchmark::State& state) {
  std::vector<std::string> keys;
  std::mt19937 random(3);
  // Keys have 6 to 11 letters and the words of Text at most 8, so the longer keys can never match
  // and the others seldom do: the scan is timed mostly on text without hits.
  for (int i = 0; i < state.range(0); ++i) keys.push_back(Letters(random, 6 + random() % 6));
  // The views point into keys, which must be complete by now: a later push_back could move the
  // strings and leave the views dangling.
  const KeyAutomaton automaton(std::vector<std::string_view>(keys.begin(), keys.end()));
  KeyAutomaton::Marks marks;
  marks.prepare(automaton.stateCount());
  const std::string text = Text(1 << 20);
  std::size_t found = 0;
  for (auto _ : state) {
    automaton.scan(text, marks, [&](std::uint32_t) { ++found; });
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ScanText)->Arg(10)->Arg(1000)->Arg(10000);

void FindPositions(benchmark::State& state) {
  const auto codePage = MakeCodePage(state.range(0) == 0 ? "1252" : "932");
  // The pattern searched for is in upper case and Text makes lower-case letters, so the text is
  // folded first, outside the timed loop.
  const std::string text = codePage->upper(Text(1 << 16));
  std::vector<std::size_t> positions;
  for (auto _ : state) {
    FindReplacePositions(text, "AB", *codePage, positions);
    benchmark::DoNotOptimize(positions.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FindPositions)->Arg(0)->Arg(1);

void ConvertPane(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = Dictionary(static_cast<std::size_t>(state.range(0)), 4);
  const std::string text = Text(1 << 20);
  for (auto _ : state) {
    std::string result;
    // This call takes the plain dictionary lines, so whatever it prepares from them counts in each
    // iteration; ConvertPaneLineByLine builds its FastDictionary before its loop.
    ConvertPaneText(text, dictionary, *codePage, result);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ConvertPane)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same pane converted line by line, without the block mode: what the
// blocks save.
void ConvertPaneLineByLine(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = Dictionary(static_cast<std::size_t>(state.range(0)), 4);
  const std::string text = Text(1 << 20);
  const FastDictionary fast(dictionary, *codePage);
  FastLineConverter converter(fast);
  const std::vector<std::string_view> lines = PaneLines(text);
  for (auto _ : state) {
    std::string result;
    result.reserve(text.size());
    for (const std::string_view line : lines)
      AppendPaneLine(result, converter.convert(line, kMemoCapacity));
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ConvertPaneLineByLine)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Where the key search's cost model switches (key_search.cpp): compiling
// the automaton for a large dictionary (12-byte keys over 150 byte values)
// against searching its keys directly in N lines of 80 bytes.
LineList WideDictionary(std::size_t entries) {
  std::mt19937 random(5);
  std::string alphabet;
  // A '-' becomes '!' and the space is left out, so a key cannot hold the " - " that separates it
  // from its replacement. The two ranges give 64 + 95 = 159 places, 158 different bytes as '!'
  // stands twice.
  for (int b = 0x21; b <= 0x60; ++b) alphabet += b == '-' ? '!' : static_cast<char>(b);
  for (int b = 0xA1; b <= 0xFF; ++b) alphabet += static_cast<char>(b);
  LineList lines;
  for (std::size_t i = 0; i < entries; ++i) {
    std::string key(12, ' ');
    for (char& c : key) c = alphabet[random() % alphabet.size()];
    lines.push_back(key + " - " + std::to_string(i));
  }
  return lines;
}

void CompileLargeDictionary(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = WideDictionary(static_cast<std::size_t>(state.range(0)));
  const KeySearch search = state.range(1) != 0 ? KeySearch::Automaton : KeySearch::Direct;
  for (auto _ : state) {
    const FastDictionary fast(dictionary, *codePage, search);
    benchmark::DoNotOptimize(fast.automaton().stateCount());
  }
}
BENCHMARK(CompileLargeDictionary)
    ->ArgNames({"entries", "automaton"})
    ->ArgsProduct({{20000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void SearchLargeDictionaryDirectly(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = WideDictionary(static_cast<std::size_t>(state.range(0)));
  // Compiled before the loop, so only the search is timed here; CompileLargeDictionary measures
  // the building.
  const FastDictionary direct(dictionary, *codePage, KeySearch::Direct);
  std::mt19937 random(7);
  std::string text;
  for (auto line = state.range(1); line > 0; --line) {
    // Every seventh byte is a space, which leaves runs of at most 6 bytes from 0xA1 to 0xFE. The
    // 12-byte keys hold no space, so none can match and the time is that of searching, not of
    // replacing.
    for (int i = 0; i < 80; ++i) text += static_cast<char>(i % 7 == 6 ? ' ' : 0xA1 + random() % 94);
    text += "\r\n";
  }
  LinesConverter converter(direct);
  for (auto _ : state) {
    std::string result;
    converter.convert(text, result, kMemoCapacity);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(SearchLargeDictionaryDirectly)
    ->ArgNames({"entries", "lines"})
    ->Args({20000, 5})
    ->Args({20000, 20})
    ->Args({20000, 60})
    ->Args({200000, 10})
    ->Args({200000, 30})
    ->Args({200000, 60})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qem

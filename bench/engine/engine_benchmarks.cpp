// Micro benchmarks of the engine's pieces: building the key automaton,
// scanning with it, converting lines and whole panes (by blocks and line by
// line).

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_automaton.h"
#include "core/engine/pane_conversion.h"

namespace qem {
namespace {

std::string Letters(std::mt19937& random, std::size_t length) {
  std::string s;
  for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('a' + random() % 26);
  return s;
}

LineList Dictionary(std::size_t entries, std::size_t keyLength) {
  std::mt19937 random(1);
  LineList lines;
  for (std::size_t i = 0; i < entries; ++i) {
    lines.push_back(Letters(random, 2 + random() % keyLength) + " - " + std::to_string(i));
  }
  return lines;
}

std::string Text(std::size_t bytes) {
  std::mt19937 random(2);
  std::string text;
  while (text.size() < bytes) {
    text += Letters(random, 3 + random() % 6);
    text += text.size() % 80 < 8 ? "\r\n" : " ";
  }
  return text;
}

void BuildAutomaton(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = Dictionary(static_cast<std::size_t>(state.range(0)), 8);
  for (auto _ : state) {
    FastDictionary fast(dictionary, *codePage);
    benchmark::DoNotOptimize(fast.automaton().stateCount());
  }
}
BENCHMARK(BuildAutomaton)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ScanText(benchmark::State& state) {
  std::vector<std::string> keys;
  std::mt19937 random(3);
  for (int i = 0; i < state.range(0); ++i) keys.push_back(Letters(random, 6 + random() % 6));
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
    ConvertPaneTextFast(text, dictionary, *codePage, result);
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

void ConvertPaneParallel(benchmark::State& state) {
  const auto codePage = MakeCodePage("1252");
  const LineList dictionary = Dictionary(1000, 4);
  const std::string text = Text(8 << 20);
  ParallelConversionOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    std::string result;
    ConvertPaneTextParallel(text, dictionary, *codePage, result, kMemoCapacity, options);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ConvertPaneParallel)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qem

// The code page operations the conversion runs per line: upper-casing above
// all, then the display conversion of a whole pane and the caseless compare.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/codepage.h"

namespace {

// Each benchmark takes an index into this list as its argument, so a page added here runs only
// once the DenseRange(0, 4) of all four registrations is widened.
const char* const kPages[] = {"1252", "1251", "932", "936", "utf-8"};

// Text typical of each page: mostly ASCII with the page's own letters.
std::string SampleText(const qem::CodePage& codePage, std::size_t size) {
  std::string letters;
  switch (codePage.kind()) {
    case qem::CodePage::Kind::SingleByte:
      letters = "\xC0\xE0\xC9\xE9\xFF";
      break;
    case qem::CodePage::Kind::DoubleByte:
      // The kind alone does not tell the double-byte pages apart; one other than 932 takes the
      // second string.
      letters = codePage.number() == 932 ? "\x82\xA0\x82\x81\x83\xBF" : "\xA3\xE1\xA6\xC1";
      break;
    case qem::CodePage::Kind::Utf8:
      letters = "\xC3\xA9\xD0\xB0\xE2\x82\xAC";
      break;
  }
  // A fixed seed gives the same text on every run, so timings can be compared.
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) {
    text += "Lorem ipsum dolor sit amet ";
    if (random() % 2 == 0) text += letters;
  }
  // The loop adds at least 27 bytes a turn and mostly overshoots: for a size of 40 it stops after
  // two turns, and the cut leaves exactly 40.
  text.resize(size);
  return text;
}

void BM_Upper(benchmark::State& state) {
  const auto codePage = qem::MakeCodePage(kPages[state.range(0)]);
  std::string text = SampleText(*codePage, 1 << 20);
  for (auto _ : state) {
    codePage->upperInPlace(text.data(), text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(codePage->name());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Upper)->DenseRange(0, 4);

void BM_DisplayRoundTrip(benchmark::State& state) {
  const auto codePage = qem::MakeCodePage(kPages[state.range(0)]);
  const std::string text = SampleText(*codePage, 1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(codePage->fromUtf8(codePage->toUtf8(text)));
  state.SetLabel(codePage->name());
  // Counts the source bytes once per round trip, not the UTF-8 bytes in between.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DisplayRoundTrip)->DenseRange(0, 4);

void BM_EqualIgnoreCase(benchmark::State& state) {
  const auto codePage = qem::MakeCodePage(kPages[state.range(0)]);
  const std::string a = SampleText(*codePage, 40);
  // Differs from the first string in letter case alone, so no early mismatch cuts the compare
  // short.
  const std::string b = codePage->upper(a);
  for (auto _ : state) benchmark::DoNotOptimize(codePage->equalIgnoreCase(a, b));
  state.SetLabel(codePage->name());
}
BENCHMARK(BM_EqualIgnoreCase)->DenseRange(0, 4);

void BM_MakeCodePage(benchmark::State& state) {
  // Built inside the timed loop, unlike above, so that construction and destruction are what is
  // measured.
  for (auto _ : state) benchmark::DoNotOptimize(qem::MakeCodePage(kPages[state.range(0)]));
}
BENCHMARK(BM_MakeCodePage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

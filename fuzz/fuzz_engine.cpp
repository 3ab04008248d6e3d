// The fast engine against the reference: every line and every pane, with
// capacity stops and several thread counts, must give the same bytes.
// Input: [code page][capacity][split][options][dictionary lines, split by 0x01 | pane text]
// A dictionary line 0x02 F R... stands for a key holding every byte value,
// from F on, each after the lead byte 0x88 when F is odd, and the
// replacement R: keys over the full byte range, 0x01 and CR LF included.
// With the options' top bit the dictionary cascades: each replacement gets
// the next entry's key appended, so that later keys match what earlier
// entries wrote (lines are then converted segment by segment between the
// bytes no key holds).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_automaton.h"
#include "core/engine/lines_converter.h"
#include "core/engine/pane_conversion.h"
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"

namespace {

using namespace qem;

struct Outcome {
  bool stopped = false;
  std::string text;
  bool operator==(const Outcome&) const = default;
};

template <class Convert>
Outcome Capture(Convert&& convert) {
  Outcome outcome;
  try {
    convert(outcome.text);
  } catch (const Error&) {
    outcome.stopped = true;
  }
  return outcome;
}

std::string EveryByteLine(std::string_view line) {
  const auto first = static_cast<unsigned char>(line[1]);
  std::string key;
  for (unsigned i = 0; i < 256; ++i) {
    if (first & 1) key += '\x88';
    key += static_cast<char>((first + i) & 0xFF);
  }
  return key + " - " + std::string(line.substr(2));
}

LineList DictionaryLines(std::string_view bytes) {
  LineList lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\x01') {
      const std::string_view line = bytes.substr(start, i - start);
      if (line.size() >= 2 && line[0] == '\x02') {
        lines.push_back(EveryByteLine(line));
      } else {
        lines.emplace_back(line);
      }
      start = i + 1;
    }
  }
  return lines;
}

// Each replacement followed by the next entry's key.
LineList Cascading(LineList lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::size_t next = lines[i + 1].find(" - ");
    if (lines[i].find(" - ") == std::string::npos || next == std::string::npos) continue;
    lines[i] += lines[i + 1].substr(0, next);
  }
  return lines;
}

// Every occurrence the automaton lists, as (end, id), sorted.
std::vector<std::pair<std::size_t, std::uint32_t>> Matches(const KeyAutomaton& automaton,
                                                           std::string_view text) {
  std::vector<std::pair<std::size_t, std::uint32_t>> matches;
  std::vector<std::uint32_t> scratch;
  automaton.scanAll(
      text, [&](std::uint32_t id, std::size_t, std::size_t end) { matches.emplace_back(end, id); },
      false, ~std::size_t{0}, scratch);
  std::sort(matches.begin(), matches.end());
  return matches;
}

// The compact form (rows for the start state and one more only) finds what
// the dense one finds; the engine meets it only with very large dictionaries.
void CheckCompactForm(const CompiledDictionary& compiled, std::string_view text) {
  std::vector<std::string_view> keys;
  for (const auto& entry : compiled.entries()) keys.push_back(entry.upperKey);
  const KeyAutomaton dense(keys);
  const KeyAutomaton compact(keys, 0, 2 * dense.rowBytes());
  fuzz::Check(Matches(compact, text) == Matches(dense, text), "the compact form finds otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const CodePage& codePage = fuzz::PickCodePage(data[0]);
  // Small capacities make the stop likely; they also keep explosions cheap.
  const std::size_t capacity = std::size_t{data[1]} * 64 + 1;
  const std::string_view rest = fuzz::AsText(data + 4, size - 4);
  const std::size_t split = rest.size() * data[2] / 256;
  LineList dictionary = DictionaryLines(rest.substr(0, split));
  if (data[3] & 0x80) dictionary = Cascading(std::move(dictionary));
  const std::string_view pane = rest.substr(split);

  const CompiledDictionary compiled(dictionary, codePage);
  CheckCompactForm(compiled, pane);
  const FastDictionary fast(dictionary, codePage, KeySearch::Automaton);
  const FastDictionary direct(dictionary, codePage, KeySearch::Direct);
  FastLineConverter converter(fast);
  FastLineConverter directConverter(direct);
  for (const std::string_view line : PaneLines(pane)) {
    const Outcome expected =
        Capture([&](std::string& out) { out = ConvertLine(line, compiled, capacity); });
    const Outcome actual =
        Capture([&](std::string& out) { out = std::string(converter.convert(line, capacity)); });
    fuzz::Check(actual == expected, "a line converts differently");
    const Outcome searched = Capture(
        [&](std::string& out) { out = std::string(directConverter.convert(line, capacity)); });
    fuzz::Check(searched == expected, "a line converts differently by the direct search");
  }

  const Outcome expected = Capture([&](std::string& out) {
    ConvertPaneTextReference(pane, dictionary, codePage, out, capacity);
  });
  const Outcome single = Capture(
      [&](std::string& out) { ConvertPaneTextFast(pane, dictionary, codePage, out, capacity); });
  fuzz::Check(single == expected, "the pane converts differently");
  const Outcome searched =
      Capture([&](std::string& out) { LinesConverter(direct).convert(pane, out, capacity); });
  fuzz::Check(searched == expected, "the pane converts differently by the direct search");
  if (data[3] & 1) {
    ParallelConversionOptions options;
    options.threads = 2 + (data[3] >> 1) % 3;
    options.chunkBytes = 1 + (data[3] >> 3);
    const Outcome parallel = Capture([&](std::string& out) {
      ConvertPaneTextParallel(pane, dictionary, codePage, out, capacity, options);
    });
    fuzz::Check(parallel == expected, "the pane converts differently on several threads");
  }
  return 0;
}

// The fast engine against the reference: every line, and every pane through
// the two ways the programs convert (the desktop's PieceConversion with the
// text cut into pieces, the batch command's pipeline with its runs and
// threads), with capacity stops, must give the same bytes.
// Input: [code page][capacity][split][options][dictionary lines, split by 0x01 | pane text]
// The options' low bits choose the pieces' size, the runs' size and the
// number of threads.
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

#include "app/cli/cli_convert.h"
#include "core/conversion.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_automaton.h"
#include "core/engine/lines_converter.h"
#include "core/engine/piece_conversion.h"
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

// The input in reads of at most `largest` bytes.
class PiecesSource : public cli::ByteSource {
 public:
  PiecesSource(std::string_view bytes, std::size_t largest) : bytes_(bytes), largest_(largest) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, largest_, bytes_.size()});
    std::copy_n(bytes_.data(), count, buffer);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t largest_;
};

class StringSink : public cli::ByteSink {
 public:
  explicit StringSink(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string& bytes_;
};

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
  const std::size_t pieceSize = 1 + (data[3] & 0x0F) * 3;
  const Outcome pieces = Capture([&](std::string& out) {
    PieceConversion conversion(
        dictionary, codePage, [&](std::string_view piece) { out += piece; }, capacity);
    for (std::size_t at = 0; at < pane.size(); at += pieceSize) {
      conversion.add(pane.substr(at, pieceSize));
    }
    conversion.finish();
  });
  fuzz::Check(pieces == expected, "the pane converts differently in pieces");
  const Outcome searched =
      Capture([&](std::string& out) { LinesConverter(direct).convert(pane, out, capacity); });
  fuzz::Check(searched == expected, "the pane converts differently by the direct search");

  // The batch command loads the text as a pane would and has no capacity
  // but a line's: compared where the reference fits the small capacity.
  const std::string loaded = NormalisePaneText(pane, codePage);
  const Outcome loadedExpected = Capture([&](std::string& out) {
    ConvertPaneTextReference(loaded, dictionary, codePage, out, capacity);
  });
  if (!loadedExpected.stopped) {
    PiecesSource source(pane, pieceSize);
    std::string streamed;
    StringSink sink(streamed);
    cli::ConversionSettings settings;
    settings.jobs = 1 + (data[3] >> 4) % 4;
    settings.runBytes = 1 + (data[3] >> 2) % 32;
    cli::ConvertStream(source, sink, dictionary, codePage, settings);
    fuzz::Check(streamed == loadedExpected.text, "the batch pipeline converts differently");
  }
  return 0;
}

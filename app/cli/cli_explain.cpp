#include "app/cli/cli_explain.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "app/cli/cli_convert.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_stdio.h"
#include "app/cli/cli_stream_io.h"
#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/line_stream.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kWriteBytes = std::size_t{64} << 10;
// The entries' column is padded to the longest entry of a line up to this.
constexpr std::size_t kWidestEntryColumn = 40;

// Calls onRun(paneText) for the input's text in runs of whole lines, as the
// conversion reads it: the text ends at its first NUL. Stops early when
// onRun returns false.
template <class OnRun>
void ForEachRunOfLines(ByteSource& source, const CodePage& codePage, OnRun&& onRun) {
  std::string bytes, scratch;
  for (bool ended = false; !ended;) {
    const std::size_t before = bytes.size();
    bytes.resize(before + kReadBytes);
    const std::size_t got = source.read(bytes.data() + before, kReadBytes);
    bytes.resize(before + got);
    ended = got == 0;
    if (const void* nul = std::memchr(bytes.data() + before, '\0', got)) {
      bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
      ended = true;
    }
    // What was there before this read settled no break.
    const std::size_t end = WholeLinesEnd(bytes, codePage, ended, before);
    if (end > 0) {
      if (!onRun(PaneTextOfRun(std::string_view(bytes).substr(0, end), codePage, scratch))) return;
      bytes.erase(0, end);
    }
    if (bytes.size() > kMemoCapacity) ThrowLineTooLong();
  }
}

// Columns a text takes on a terminal, near enough to line up the columns:
// a byte each in an 8-bit code page (a double-byte character is drawn two
// columns wide), a character each in UTF-8.
std::size_t Columns(std::string_view text, const CodePage& codePage) {
  if (codePage.kind() != CodePage::Kind::Utf8) return text.size();
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size(); at += codePage.charLength(text, at)) ++columns;
  return columns;
}

std::string DisplayName(const std::string& input) {
  return input == kStandardInputName ? std::string("(standard input)") : input;
}

// What an entry did to a line, without the text it left.
struct Step {
  std::size_t entry;
  std::size_t replacements;
};

}  // namespace

// Writes the traces in the chosen layout, in pieces of kWriteBytes. A line
// is written in three calls: begin with the steps (for the columns), each
// step's text as the trace comes to it, end with the result; so no more
// than the line's own texts are held at a time, however many entries
// change it.
class Explainer::Printer {
 public:
  Printer(const LineList& dictionary, const CodePage& codePage, bool json, std::string input)
      : dictionary_(dictionary),
        codePage_(codePage),
        json_(json),
        input_(std::move(input)),
        entryDigits_(std::to_string(std::max<std::size_t>(dictionary.size(), 1)).size()) {}

  void begin(std::uint64_t number, std::string_view text, const std::vector<Step>& steps) {
    steps_ = &steps;
    next_ = 0;
    if (json_) {
      out_ += '{';
      AppendJsonText(out_, "input", input_, nullptr);
      out_ += ',';
      AppendJsonNumber(out_, "line", number);
      out_ += ',';
      AppendJsonText(out_, "text", text, &codePage_);
      out_ += ",\"changed\":";
      out_ += steps.empty() ? "false" : "true";
      out_ += ",\"steps\":[";
      return;
    }
    out_ += DisplayName(input_) + ":" + std::to_string(number) + ": ";
    out_ += text;
    out_ += '\n';
    if (steps.empty()) out_ += "  (no entry changes this line)\n";
    entryColumn_ = countColumn_ = 0;
    for (const Step& step : steps) {
      entryColumn_ = std::max(entryColumn_, Columns(dictionary_[step.entry], codePage_));
      countColumn_ = std::max(countColumn_, std::to_string(step.replacements).size() + 1);
    }
    entryColumn_ = std::min(entryColumn_, kWidestEntryColumn);
  }

  // The next step's text, in the order of the steps given to begin.
  void step(std::string_view text) {
    const Step& step = (*steps_)[next_++];
    const std::string& written = dictionary_[step.entry];
    if (json_) {
      const DictionaryEntry entry = SplitDictionaryLine(written, codePage_);
      out_ += next_ == 1 ? "{" : ",{";
      AppendJsonNumber(out_, "entry", step.entry + 1);
      out_ += ',';
      AppendJsonText(out_, "written", written, &codePage_);
      out_ += ',';
      AppendJsonText(out_, "key", entry.key, &codePage_);
      out_ += ',';
      AppendJsonText(out_, "replacement", entry.replacement, &codePage_);
      out_ += ',';
      AppendJsonNumber(out_, "replacements", step.replacements);
      out_ += ',';
      AppendJsonText(out_, "text", text, &codePage_);
      out_ += '}';
    } else {
      const std::string entryNumber = std::to_string(step.entry + 1);
      const std::string count = std::to_string(step.replacements) + "x";
      out_.append(2 + entryDigits_ - entryNumber.size(), ' ');
      out_ += entryNumber;
      out_ += "  ";
      out_ += written;
      out_.append(entryColumn_ - std::min(entryColumn_, Columns(written, codePage_)) + 2, ' ');
      out_.append(countColumn_ - count.size(), ' ');
      out_ += count;
      out_ += "  ";
      out_ += text;
      out_ += '\n';
    }
    if (out_.size() >= kWriteBytes) flush();
  }

  void end(std::string_view result) {
    if (json_) {
      out_ += "],";
      AppendJsonText(out_, "result", result, &codePage_);
      out_ += "}\n";
    } else {
      out_ += '\n';
    }
    if (out_.size() >= kWriteBytes) flush();
  }

  void flush() {
    WriteStandardOutput(out_);
    out_.clear();
  }

 private:
  const LineList& dictionary_;
  const CodePage& codePage_;
  const bool json_;
  const std::string input_;
  const std::size_t entryDigits_;
  const std::vector<Step>* steps_ = nullptr;
  std::size_t next_ = 0;
  std::size_t entryColumn_ = 0, countColumn_ = 0;
  std::string out_;
};

Explainer::Explainer(const LineList& dictionary, const CodePage& codePage, ExplainSettings settings)
    : dictionary_(dictionary),
      codePage_(codePage),
      compiled_(dictionary, codePage, KeySearch::Automaton),
      tracer_(compiled_),
      settings_(std::move(settings)),
      upperGrep_(settings_.grep ? codePage.upper(*settings_.grep) : std::string()) {}

Explainer::~Explainer() = default;

void Explainer::explain(const std::string& input) {
  const std::unique_ptr<ByteSource> source = OpenSource(input);
  Printer printer(dictionary_, codePage_, settings_.json, input);
  const LineRange range = settings_.lines.value_or(LineRange{});
  std::uint64_t number = 0;
  std::vector<Step> steps;
  std::string upper;
  ForEachRunOfLines(*source, codePage_, [&](std::string_view paneText) {
    for (const std::string_view line : PaneLines(paneText)) {
      if (++number > range.last) return false;
      if (number < range.first) continue;
      if (line.size() > kLongestLine) ThrowLineTooLong();
      if (settings_.grep) {
        upper.assign(line);
        codePage_.upperInPlace(upper.data(), upper.size());
        if (FindSubstring(upper, upperGrep_, codePage_) == std::string_view::npos) continue;
      }
      // Twice over a changed line: first what each entry did, which sets
      // the columns, then each entry's text as it is written. The counter
      // gives the reference's steps (ReplacementCounter), at the engine's pace.
      steps.clear();
      try {
        tracer_.count(line, kLongestLine, [&](const TraceStep& step) {
          steps.push_back(Step{step.entry, step.replacements});
        });
        if (steps.empty() && !settings_.all) continue;
        printer.begin(number, line, steps);
        std::string_view result = line;
        if (!steps.empty()) {
          result = tracer_.count(line, kLongestLine,
                                 [&](const TraceStep& step) { printer.step(step.text); });
        }
        printer.end(result);
      } catch (const Error& failure) {
        if (failure.kind() == ErrorKind::Capacity) ThrowLineTooLong();
        throw;
      }
    }
    return true;
  });
  printer.flush();
}

std::optional<LineRange> ParseLineRange(std::string_view text) {
  auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value == 0) {
      return std::nullopt;
    }
    return value;
  };
  const std::size_t dash = text.find('-');
  const auto first = number(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return LineRange{*first, *first};
  const auto last = number(text.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return LineRange{*first, *last};
}

}  // namespace qem::cli

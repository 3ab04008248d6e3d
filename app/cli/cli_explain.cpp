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

struct Step {
  std::size_t entry;
  std::size_t replacements;
  std::string text;
};

}  // namespace

// Writes the traces in the chosen layout, in pieces of kWriteBytes.
class Explainer::Printer {
 public:
  Printer(const LineList& dictionary, const CodePage& codePage, bool json, std::string input)
      : dictionary_(dictionary),
        codePage_(codePage),
        json_(json),
        input_(std::move(input)),
        entryDigits_(std::to_string(std::max<std::size_t>(dictionary.size(), 1)).size()) {}

  void line(std::uint64_t number, std::string_view text, const std::vector<Step>& steps) {
    if (json_) {
      jsonLine(number, text, steps);
    } else {
      plainLine(number, text, steps);
    }
    if (out_.size() >= kWriteBytes) flush();
  }

  void flush() {
    WriteStandardOutput(out_);
    out_.clear();
  }

 private:
  void plainLine(std::uint64_t number, std::string_view text, const std::vector<Step>& steps) {
    out_ += DisplayName(input_) + ":" + std::to_string(number) + ": ";
    out_ += text;
    out_ += '\n';
    if (steps.empty()) out_ += "  (no entry changes this line)\n";
    std::size_t entryColumn = 0, countColumn = 0;
    for (const Step& step : steps) {
      entryColumn = std::max(entryColumn, Columns(dictionary_[step.entry], codePage_));
      countColumn = std::max(countColumn, std::to_string(step.replacements).size() + 1);
    }
    entryColumn = std::min(entryColumn, kWidestEntryColumn);
    for (const Step& step : steps) {
      const std::string entryNumber = std::to_string(step.entry + 1);
      const std::string count = std::to_string(step.replacements) + "x";
      const std::string& written = dictionary_[step.entry];
      out_.append(2 + entryDigits_ - entryNumber.size(), ' ');
      out_ += entryNumber;
      out_ += "  ";
      out_ += written;
      out_.append(entryColumn - std::min(entryColumn, Columns(written, codePage_)) + 2, ' ');
      out_.append(countColumn - count.size(), ' ');
      out_ += count;
      out_ += "  ";
      out_ += step.text;
      out_ += '\n';
    }
    out_ += '\n';
  }

  void jsonLine(std::uint64_t number, std::string_view text, const std::vector<Step>& steps) {
    out_ += '{';
    AppendJsonText(out_, "input", input_, nullptr);
    out_ += ',';
    AppendJsonNumber(out_, "line", number);
    out_ += ',';
    AppendJsonText(out_, "text", text, &codePage_);
    out_ += ",\"changed\":";
    out_ += steps.empty() ? "false" : "true";
    out_ += ",\"steps\":[";
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      const DictionaryEntry entry = SplitDictionaryLine(dictionary_[step.entry], codePage_);
      out_ += i == 0 ? "{" : ",{";
      AppendJsonNumber(out_, "entry", step.entry + 1);
      out_ += ',';
      AppendJsonText(out_, "written", dictionary_[step.entry], &codePage_);
      out_ += ',';
      AppendJsonText(out_, "key", entry.key, &codePage_);
      out_ += ',';
      AppendJsonText(out_, "replacement", entry.replacement, &codePage_);
      out_ += ',';
      AppendJsonNumber(out_, "replacements", step.replacements);
      out_ += ',';
      AppendJsonText(out_, "text", step.text, &codePage_);
      out_ += '}';
    }
    out_ += "],";
    AppendJsonText(out_, "result", steps.empty() ? text : std::string_view(steps.back().text),
                   &codePage_);
    out_ += "}\n";
  }

  const LineList& dictionary_;
  const CodePage& codePage_;
  const bool json_;
  const std::string input_;
  const std::size_t entryDigits_;
  std::string out_;
};

Explainer::Explainer(const LineList& dictionary, const CodePage& codePage, ExplainSettings settings)
    : dictionary_(dictionary),
      codePage_(codePage),
      compiled_(dictionary, codePage),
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
      steps.clear();
      try {
        TraceLine(line, compiled_, kLongestLine, [&](const TraceStep& step) {
          steps.push_back(Step{step.entry, step.replacements, std::string(step.text)});
        });
      } catch (const Error& failure) {
        if (failure.kind() == ErrorKind::Capacity) ThrowLineTooLong();
        throw;
      }
      if (!steps.empty() || settings_.all) printer.line(number, line, steps);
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

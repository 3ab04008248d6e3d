#pragma once
// qem2txt-cli --explain: for each input line, which entries changed it, in
// dictionary order, how many replacements each made and the line after it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/engine/fast_converter.h"
#include "core/replacement_count.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

// Input line numbers, from 1, both ends included.
struct LineRange {
  std::uint64_t first = 1;
  std::uint64_t last = UINT64_MAX;
};

struct ExplainSettings {
  bool all = false;   // also the lines no entry changes
  bool json = false;  // one JSON object per line instead of the plain layout
  std::optional<LineRange> lines;
  // Only lines whose source holds this, found as the conversion finds keys.
  std::optional<std::string> grep;
};

class Explainer {
 public:
  Explainer(const LineList& dictionary, const CodePage& codePage, ExplainSettings settings);
  ~Explainer();

  // Writes the trace of every selected line of `input` ("-": standard
  // input) to standard output. Throws Error as the conversion would: a line
  // over the longest a pane holds fails with kLineTooLong.
  void explain(const std::string& input);

 private:
  class Printer;
  const LineList& dictionary_;
  const CodePage& codePage_;
  const FastDictionary compiled_;
  ReplacementCounter tracer_;
  const ExplainSettings settings_;
  const std::string upperGrep_;
};

// "N" or "N-M" (1 <= N <= M) as a range; nullopt when it is neither.
std::optional<LineRange> ParseLineRange(std::string_view text);

}  // namespace qem::cli

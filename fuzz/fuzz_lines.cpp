// Reading a line list: the reading rule on any bytes.

#include <cstdint>
#include <string_view>

#include "core/textlines.h"
#include "fuzz/fuzz_support.h"
#include "tests/reliability/reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qem;
  const std::string_view bytes = fuzz::AsText(data, size);
  const LineList lines = SplitIntoLines(bytes);
  fuzz::Check(lines == reference::SplitIntoLines(bytes), "lines differ from the reading rule");
  for (const std::string& line : lines) {
    fuzz::Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "a line holds CR, LF or NUL");
  }
  const std::string written = JoinLines(lines);
  fuzz::Check(written.size() >= 2 * lines.size(), "a written line lost its CR LF");
  fuzz::Check(SplitIntoLines(written) == lines, "writing and reading again changes the lines");

  // A file set into a pane holds exactly the lines that reading it gives
  // (in a single-byte code page, where every CR and LF is a break).
  const std::string pane = NormalisePaneText(bytes, fuzz::PickCodePage(0));
  const auto paneLines = PaneLines(pane);
  fuzz::Check(paneLines.size() == lines.size(), "pane and line list count differently");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fuzz::Check(paneLines[i] == lines[i], "pane line differs from the read line");
  }
  return 0;
}

// Setting a pane's text and taking its lines, in every kind of code page.
// Input: [code page][capacity][bytes...]

#include <cstdint>
#include <string>
#include <string_view>

#include "core/textlines.h"
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "tests/reliability/reference_model.h"

namespace {

// No CR without an LF after it, no LF without a CR before it.
bool BreaksArePaired(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qem;
  if (size < 2) return 0;
  const CodePage& codePage = fuzz::PickCodePage(data[0]);
  // Small capacities reach the limit; 0 stands for the real one.
  const std::size_t capacity = data[1] == 0 ? kMemoCapacity : std::size_t{data[1]} * 4;
  const std::string_view bytes = fuzz::AsText(data + 2, size - 2);
  const std::string expected = reference::NormalisePaneText(bytes, codePage);

  std::string text;
  try {
    text = NormalisePaneText(bytes, codePage, capacity);
  } catch (const Error& error) {
    fuzz::Check(std::string_view(error.what()) == kTextExceedsMemoCapacity, "wrong message");
    fuzz::Check(expected.size() > capacity, "text that fits was refused");
    return 0;
  }
  fuzz::Check(expected.size() <= capacity, "text over the capacity was taken");
  fuzz::Check(text == expected, "pane text differs from the normalising rule");
  fuzz::Check(text.find('\0') == std::string::npos, "pane text holds a NUL");

  const auto lines = PaneLines(text);
  fuzz::Check(lines.size() == PaneLineCount(text), "line count differs from the lines");
  const auto expectedLines = reference::PaneLines(text);
  fuzz::Check(lines.size() == expectedLines.size(), "wrong number of pane lines");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fuzz::Check(lines[i] == expectedLines[i], "pane line differs");
  }
  // Only the byte after a lead byte may be a CR or LF that is no break.
  if (codePage.kind() != CodePage::Kind::DoubleByte) {
    fuzz::Check(BreaksArePaired(text), "a lone CR or LF is left in the pane");
    fuzz::Check(lines.size() == SplitIntoLines(bytes).size(), "pane and file lines differ");
    for (const std::string_view line : lines) {
      fuzz::Check(line.find_first_of("\r\n") == std::string_view::npos, "a line holds a break");
    }
  }
  if (text.empty() || text.ends_with("\r\n")) {
    std::string appended = text;
    AppendPaneLine(appended, "next");
    fuzz::Check(appended == text + "next\r\n", "appending a line went wrong");
    fuzz::Check(PaneLineCount(appended) == lines.size() + 1, "appending did not add one line");
  }
  return 0;
}

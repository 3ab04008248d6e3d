// The conversion against the replace-all loop written the plain way.
// Input: [code page][capacity][source pane bytes] NUL [dictionary file bytes]

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/textlines.h"
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "tests/reliability/reference_model.h"

namespace {

using namespace qem;

// Far beyond any capacity used here: a line growing past it is one that the
// conversion must refuse, and the reference stops following it.
constexpr std::size_t kReferenceGiveUp = std::size_t{1} << 16;

struct LineOutcome {
  std::optional<std::string> converted;  // none when the reference gave up
  std::size_t longest = 0;               // the longest working line on the way
};

LineOutcome ConvertByReference(std::string_view line, const LineList& dictionary,
                               const CodePage& codePage) {
  LineOutcome outcome;
  std::string working(line);
  outcome.longest = working.size();
  for (const std::string& entryLine : dictionary) {
    const reference::Entry entry = reference::SplitDictionaryLine(entryLine, codePage);
    working = reference::ReplaceAllIgnoreCase(working, entry.key, entry.replacement, codePage);
    outcome.longest = std::max(outcome.longest, working.size());
    if (working.size() > kReferenceGiveUp) return outcome;
  }
  outcome.converted = working;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const CodePage& codePage = fuzz::PickCodePage(data[0]);
  // Small capacities, so that a line that explodes meets its limit quickly.
  const std::size_t capacity = (std::size_t{data[1]} + 1) * 16;
  const std::string_view rest = fuzz::AsText(data + 2, size - 2);
  const std::size_t nul = rest.find('\0');
  const std::string_view source = rest.substr(0, nul);
  const LineList dictionary =
      nul == std::string_view::npos ? LineList{} : SplitIntoLines(rest.substr(nul + 1));
  const std::string pane = NormalisePaneText(source, codePage);
  const auto lines = reference::PaneLines(pane);

  // One replace-all at a time, for the first lines and entries.
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
    for (std::size_t j = 0; j < dictionary.size() && j < 8; ++j) {
      const reference::Entry entry = reference::SplitDictionaryLine(dictionary[j], codePage);
      fuzz::Check(
          ReplaceAllIgnoreCase(lines[i], entry.key, entry.replacement, codePage) ==
              reference::ReplaceAllIgnoreCase(lines[i], entry.key, entry.replacement, codePage),
          "ReplaceAllIgnoreCase differs from the plain loop");
    }
  }

  std::vector<LineOutcome> expected;
  for (const std::string& line : lines)
    expected.push_back(ConvertByReference(line, dictionary, codePage));

  const CompiledDictionary compiled(dictionary, codePage);
  for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
    if (!expected[i].converted || expected[i].longest > kMemoCapacity) continue;
    fuzz::Check(ConvertLine(lines[i], compiled) == *expected[i].converted,
                "ConvertLine differs from the plain loop");
  }

  std::string result;
  try {
    ConvertPaneText(pane, dictionary, codePage, result, capacity);
  } catch (const Error& error) {
    fuzz::Check(std::string_view(error.what()) == kTextExceedsMemoCapacity, "wrong message");
    fuzz::Check(result.size() <= capacity, "the kept lines are over the capacity");
    // The lines kept are whole converted lines, in order; the next one is
    // one that could not fit, on its way or at its end.
    std::string kept;
    std::size_t i = 0;
    while (kept.size() < result.size() && i < lines.size()) {
      fuzz::Check(expected[i].converted.has_value(), "a line past the limit was kept");
      kept += *expected[i].converted + "\r\n";
      ++i;
    }
    fuzz::Check(kept == result, "the lines kept are not the lines converted so far");
    fuzz::Check(i < lines.size(), "every line was kept, yet the conversion failed");
    const LineOutcome& failed = expected[i];
    fuzz::Check(!failed.converted || failed.longest > capacity ||
                    result.size() + failed.converted->size() + 2 > capacity,
                "a line that fits was refused");
    return 0;
  }
  std::string whole;
  for (const LineOutcome& line : expected) {
    fuzz::Check(line.converted.has_value(), "a line past any limit was converted");
    whole += *line.converted + "\r\n";
  }
  fuzz::Check(result.size() <= capacity, "the result is over the capacity");
  fuzz::Check(result == whole, "the converted pane differs from the plain loop");
  return 0;
}

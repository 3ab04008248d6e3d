#include "core/engine/lines_converter.h"

#include <vector>

#include "core/capacity.h"

namespace qem {
namespace {

// Lines are converted in blocks of about this many bytes: their bookkeeping
// stays in the faster caches.
constexpr std::size_t kBlockBytes = std::size_t{63} << 10;
static_assert(kBlockBytes <= BlockConverter::kMaxBlockBytes);
// A block where more than this share of lines had to be converted again is
// followed by this many blocks converted line by line.
constexpr double kMostRedoneLines = 0.5;
constexpr std::size_t kLineByLineBlocks = 16;

// The end of the block starting at line `first`: as many lines as fit in
// kBlockBytes, and at least one.
std::size_t BlockEnd(const std::vector<std::string_view>& lines, std::size_t first) {
  const char* begin = lines[first].data();
  std::size_t end = first + 1;
  while (end < lines.size() &&
         static_cast<std::size_t>(lines[end].data() + lines[end].size() - begin) <= kBlockBytes) {
    ++end;
  }
  return end;
}

std::size_t SourceBytes(std::span<const std::string_view> lines) {
  return static_cast<std::size_t>(lines.back().data() + lines.back().size() -
                                  lines.front().data()) +
         kLineBreak.size();
}

}  // namespace

LinesConverter::LinesConverter(const FastDictionary& dictionary)
    : lineConverter_(dictionary),
      blocksSuit_(BlockConverter::Suits(dictionary)),
      blocks_(dictionary) {}

void LinesConverter::convertLineByLine(std::span<const std::string_view> lines, std::string& result,
                                       std::size_t capacity) {
  for (const std::string_view line : lines) {
    AppendLineWithinCapacity(result, lineConverter_.convert(line, capacity), capacity);
  }
}

void LinesConverter::convert(std::string_view text, std::string& result, std::size_t capacity,
                             const std::function<void(std::size_t)>& onLines) {
  const std::vector<std::string_view> lines = PaneLines(text);
  // Blocks write straight after what the result holds, which must end a line.
  const bool blocks = blocksSuit_ && (result.empty() || result.ends_with(kLineBreak));
  for (std::size_t first = 0; first < lines.size();) {
    const std::size_t end = BlockEnd(lines, first);
    const std::span<const std::string_view> block(lines.data() + first, end - first);
    if (!blocks || lineByLine_ > 0 || block.size() == 1) {
      if (lineByLine_ > 0) --lineByLine_;
      convertLineByLine(block, result, capacity);
    } else if (blocks_.convert(block, lineConverter_, result, capacity) > kMostRedoneLines) {
      // Most lines cascade: the block bookkeeping only adds to their cost.
      lineByLine_ = kLineByLineBlocks;
    }
    if (onLines) onLines(SourceBytes(block));
    first = end;
  }
}

}  // namespace qem

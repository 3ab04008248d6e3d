#include "core/engine/lines_converter.h"

#include <algorithm>
#include <vector>

#include "core/capacity.h"

namespace qem {
namespace {

// Takes the lines of the next block from `text` at `pos` into `block`: as
// many whole lines as fit in `blockBytes`, and at least one, split as
// PaneLines splits them. Only a block's lines are held at a time: the views
// of every line of a pane of megabytes would take about a quarter of its size.
void TakeBlock(std::string_view text, std::size_t& pos, std::size_t blockBytes,
               std::vector<std::string_view>& block) {
  block.clear();
  const std::size_t begin = pos;
  while (pos < text.size()) {
    const std::size_t brk = text.find(kLineBreak, pos);
    const std::size_t end = brk == std::string_view::npos ? text.size() : brk;
    if (!block.empty() && end - begin > blockBytes) break;
    block.push_back(text.substr(pos, end - pos));
    pos = brk == std::string_view::npos ? text.size() : brk + kLineBreak.size();
  }
}

std::size_t SourceBytes(std::span<const std::string_view> lines) {
  return static_cast<std::size_t>(lines.back().data() + lines.back().size() -
                                  lines.front().data()) +
         kLineBreak.size();
}

}  // namespace

LinesConverter::LinesConverter(const FastDictionary& dictionary)
    : lineConverter_(dictionary),
      tuning_(dictionary.tuning()),
      blocksSuit_(dictionary.plan().blocks()) {
  if (blocksSuit_) blocks_.emplace(dictionary);  // its tables are per entry: only when used
}

void LinesConverter::convertLineByLine(std::span<const std::string_view> lines, std::string& result,
                                       std::size_t capacity) {
  for (const std::string_view line : lines) {
    if (sink_ != nullptr) sink_->convertedElsewhere(line);
    AppendLineWithinCapacity(result, lineConverter_.convert(line, capacity), capacity);
  }
}

void LinesConverter::setReplacementSink(ReplacementSink* sink) {
  sink_ = sink;
  if (blocks_) blocks_->setReplacementSink(sink);
}

void LinesConverter::convert(std::string_view text, std::string& result, std::size_t capacity,
                             const std::function<void(std::size_t)>& onLines) {
  // Blocks write straight after what the result holds, which must end a line.
  const bool blocks = blocksSuit_ && (result.empty() || result.ends_with(kLineBreak));
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    TakeBlock(text, pos, std::min(tuning_.blockBytes, BlockConverter::kMaxBlockBytes), lines);
    const std::span<const std::string_view> block(lines);
    if (!blocks || lineByLine_ > 0 || block.size() == 1) {
      if (lineByLine_ > 0) --lineByLine_;
      convertLineByLine(block, result, capacity);
    } else if (blocks_->convert(block, lineConverter_, result, capacity) >
               tuning_.mostRedoneLines) {
      // Most lines cascade: the block bookkeeping only adds to their cost.
      lineByLine_ = tuning_.lineByLineBlocks;
    }
    if (onLines) onLines(SourceBytes(block));
  }
}

}  // namespace qem

#pragma once
// Where a conversion may tell what it replaced, line by line, so that the
// replacements can be counted per entry (qem2txt-cli --stats) without a
// second conversion of the lines whose edits the engine already knows.

#include <cstdint>
#include <span>
#include <string_view>

namespace qem {

class ReplacementSink {
 public:
  virtual ~ReplacementSink() = default;
  // A line converted from the block's edits: the entry of each replacement
  // made in it, in no particular order (empty: the line stays as it was).
  virtual void replacedInLine(std::span<const std::uint16_t> entries) = 0;
  // A line converted some other way: the sink works out what it replaced.
  virtual void convertedElsewhere(std::string_view line) = 0;
};

}  // namespace qem

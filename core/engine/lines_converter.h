#pragma once
// The best one-thread conversion of a run of whole lines with a compiled
// dictionary: by blocks where the dictionary allows it, line by line
// otherwise. The pane conversion runs one over the whole pane; a pipeline
// that converts a text piece by piece runs one per thread over its pieces.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/engine/block_converter.h"
#include "core/engine/fast_converter.h"

namespace qem {

class LinesConverter {
 public:
  // `dictionary` must outlive the converter. Holds scratch buffers: one per thread.
  explicit LinesConverter(const FastDictionary& dictionary);

  // Converts every line of `lines` (text in pane form: lines each followed
  // by CR LF, the last break optional, as PaneLines splits it) and appends
  // each result and CR LF to `result`. When `result` would pass `capacity`
  // it throws Error("Text exceeds memo capacity"); `result` then holds what
  // it held before and the lines finished before the first that would pass
  // it, exactly as converting line by line with ConvertLine would.
  // `onLines(bytes)` is told now and then how many source bytes (breaks
  // included) are done since it was told last.
  void convert(std::string_view lines, std::string& result, std::size_t capacity,
               const std::function<void(std::size_t)>& onLines = {});

  // Tells `sink` (nullptr: nobody) what each line got, as it is converted.
  void setReplacementSink(ReplacementSink* sink);

  // The converter of single lines it uses: for a caller that must go line
  // by line itself, without a second set of scratch buffers (a line that
  // grows to the capacity leaves a few copies of it in each).
  FastLineConverter& lineConverter() { return lineConverter_; }

 private:
  void convertLineByLine(std::span<const std::string_view> lines, std::string& result,
                         std::size_t capacity);

  FastLineConverter lineConverter_;
  const EngineTuning& tuning_;
  bool blocksSuit_;
  std::optional<BlockConverter> blocks_;
  std::size_t lineByLine_ = 0;  // blocks still to go line by line
  ReplacementSink* sink_ = nullptr;
};

}  // namespace qem

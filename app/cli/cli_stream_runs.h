#pragma once
// Runs read from a stream on the calling thread: a pipe, a terminal, any
// source that can only be read in order. Each read is cut after its last
// settled line break; the rest waits for the next run. A source that pauses
// has what came so far written out before it is read on.

#include <cstddef>
#include <string>

#include "app/cli/cli_pipeline.h"

namespace qem::cli {

class StreamRuns : public RunPipeline {
 public:
  StreamRuns(ByteSource& input, ByteSink& output, const LineList& dictionary,
             const CodePage& codePage, const ConversionSettings& settings);

 private:
  void feed() override;
  // Reads into `run` until it holds a run's worth of whole lines, the input
  // pauses after a whole line, or the input ends (returns true). Sets runEnd_.
  bool fill(Run& run);

  ByteSource& input_;
  const std::size_t readBytes_;  // input read per run
  std::size_t runEnd_ = 0;       // set by fill()
};

}  // namespace qem::cli

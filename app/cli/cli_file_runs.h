#pragma once
// Runs of a file that can be read at any offset (a regular file): the
// converting threads read and cut their runs themselves, so no single thread
// reads the whole input. The file is split into chunks at fixed offsets.
// The thread of a chunk reads it and ends its run at the first line start
// from the chunk's end on (core/line_stream.h); that end, decided once by
// that thread alone, is where the next chunk's run starts. So the runs cover
// the text exactly, whatever happens to the file meanwhile, and no thread
// waits for another to find its end.
//
// The text is the file as far as its size when it was opened: bytes added
// later are not converted. A file that shrinks ends where a read first
// finds its end. Bytes changed while they are read give what each read
// found; every offset is converted once, in order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/cli/cli_pipeline.h"

namespace qem::cli {

class FileRuns : public RunPipeline {
 public:
  FileRuns(ByteSource& input, ByteSink& output, const LineList& dictionary,
           const CodePage& codePage, const ConversionSettings& settings);

 private:
  // A piece of the file at fixed offsets; its run is cut near them.
  struct Chunk {
    std::size_t index = 0;
    std::uint64_t from = 0;  // its run starts here or later
    std::uint64_t to = 0;    // its run ends at the first line start from here on
  };
  // The end of a chunk's run, once decided: the next run's start.
  struct Cut {
    std::size_t chunk = static_cast<std::size_t>(-1);
    std::uint64_t at = 0;
    bool last = false;  // the text ends there
  };
  // How a chunk's run ends, found from its chunk's end on.
  struct Ending {
    std::uint64_t at = 0;
    bool last = false;             // the text ends there (its end, a NUL, a line too long)
    bool lineTooLong = false;      // a line no pane can hold passes the chunk's end
    std::uint64_t passedOver = 0;  // just past a break byte the search could not read
  };

  void feed() override;  // starts the converting threads
  // A converting thread's part: claims chunks, cuts and converts their runs.
  void cutAndConvert();
  bool claim(Chunk& chunk);
  std::uint64_t chunkSize(std::size_t index, std::uint64_t remaining) const;
  // Reads and cuts the run of `chunk` into `run`; false when the text ended
  // before it.
  bool cut(Run& run, const Chunk& chunk);
  // Where the run of a chunk whose bytes run.input holds from `from` on ends.
  Ending findEnd(Run& run, const Chunk& chunk, std::uint64_t from, bool atEnd);
  // Where the run of chunk `index` starts, once the run before has ended;
  // false when the text ended before it.
  bool startOf(std::size_t index, std::uint64_t& start);
  void decideEnd(std::size_t index, std::uint64_t at, bool last);
  // Appends to `bytes` those of the file from `at` on, up to `count` of
  // them; true when the file ended before (or at its size when opened).
  bool readOn(std::string& bytes, std::uint64_t at, std::uint64_t count);

  ByteSource& input_;
  const std::uint64_t size_;   // the file's size when it was opened
  std::vector<Cut> cuts_;      // chunk i's end in cuts_[i % size]
  unsigned planJobs_ = 1;      // the threads the chunk sizes are planned for
  std::size_t claimed_ = 0;    // chunks claimed
  std::uint64_t planned_ = 0;  // where the next chunk begins
  bool ended_ = false;         // a run was the last
};

}  // namespace qem::cli

#pragma once
// The batch command's conversion: an input of any size streamed through the
// fast engine in runs of whole lines, on several threads, and written in
// order as it is converted. The output is the same for every number of
// threads and every run size, and for every input that fits a pane it is
// exactly what the desktop program saves after loading it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine/replacement_sink.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

// The most a single line may hold, before and after conversion: what a pane
// holds, less its break.
inline constexpr std::size_t kLongestLine = kMemoCapacity - kLineBreak.size();

// The failure of a line longer than kLongestLine.
inline constexpr std::string_view kLineTooLong = "a line is longer than 64 MiB";
[[noreturn]] void ThrowLineTooLong();

class ProgressTicker;

// Counts what each run of lines gets on the thread that converts it
// (--stats). Each converting thread has one of its own.
class RunWatcher {
 public:
  virtual ~RunWatcher() = default;
  // Where the engine tells what each line of the next run got.
  virtual ReplacementSink* sink() = 0;
  // The run is converted. `reported`: the sink heard of every line of it
  // once; otherwise (the run was converted another way) the watcher forgets
  // what it heard of this run and works out `paneText` itself.
  virtual void finishRun(std::string_view paneText, bool reported) = 0;
};

struct ConversionSettings {
  std::string lineBreak{kLineBreak};  // written after each converted line
  // Counts the input bytes written, for the bar of the whole run; null: none.
  ProgressTicker* progress = nullptr;
  unsigned jobs = 0;         // converting threads; 0 takes the number of cores
  std::size_t runBytes = 0;  // input bytes read per run of lines; 0 chooses
  // Makes a watcher for each converting thread; unset: none.
  std::function<std::unique_ptr<RunWatcher>()> watchers;
};

// The run size the tests choose through QEM2TXT_TEST_RUN_BYTES, so that
// small inputs cross many run edges; 0 (choose) when unset.
std::size_t RunBytesForTests();

// Where the input comes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes, waiting for at least one; 0 at the end.
  // Throws Error("Stream read error").
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // True when more bytes can be read at once without waiting. A source that
  // may pause (a pipe, a terminal) says false when it has nothing more yet;
  // what is converted so far is then written out before reading on.
  virtual bool moreAtOnce() { return true; }
  // The input's size when known (a regular file), else 0; for the progress bar.
  virtual std::size_t sizeHint() const { return 0; }
};

// Where the result goes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Throws Error("Stream write error").
  virtual void write(std::string_view bytes) = 0;
  // Flushes what was written, so that whoever reads the output gets it now.
  virtual void flush() {}
};

// Converts everything `input` holds up to its end or its first NUL and writes
// the result to `output`. Throws Error(kLineTooLong) for a line over
// kLongestLine; what was converted before it has been written.
void ConvertStream(ByteSource& input, ByteSink& output, const LineList& dictionary,
                   const CodePage& codePage, const ConversionSettings& settings);

}  // namespace qem::cli

#pragma once
// The conversion's pipeline: runs of whole lines converted on several
// threads and written in the order of the input by one more thread. How the
// runs are read and cut is the feeder's part (cli_stream_runs.h for a stream
// read on one thread, cli_file_runs.h for a file that the converting threads
// read at offsets themselves); the ring of runs, the converting and the
// ordered writing are shared here.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/cli/cli_convert.h"
#include "app/cli/cli_progress.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_search.h"
#include "core/engine/lines_converter.h"
#include "core/textlines.h"

namespace qem::cli {

// A run of whole lines on its way through the pipeline.
struct Run {
  enum State {
    kFree,        // the feeder may fill it
    kTaken,       // being read and cut by a converting thread
    kFilled,      // whole lines, waiting for a converting thread
    kConverting,  // being converted
    kConverted,   // waiting for the writer
  };
  State state = kFree;
  std::string input;       // raw bytes read; the run's lines are lines()
  std::size_t begin = 0;   // where the lines start in `input`
  std::size_t length = 0;  // and how many bytes they take
  std::string scratch;     // their pane text when it differs from them
  std::string_view paneText;
  std::string output;
  bool lineByLine = false;     // too big a result for one piece: converted as written
  bool flush = false;          // the input paused after this run
  bool last = false;           // the text ends with this run
  bool lineTooLong = false;    // after this run comes a line no pane can hold
  std::exception_ptr failure;  // what went wrong reading it, reported in its turn

  std::string_view lines() const { return std::string_view(input).substr(begin, length); }
  void holdAll() {  // the run is all of `input`
    begin = 0;
    length = input.size();
  }
};

// What each converting thread keeps for itself.
class RunConverters {
 public:
  explicit RunConverters(const FastDictionary& dictionary)
      : dictionary_(dictionary), runs_(dictionary) {}
  LinesConverter& runs() { return runs_; }
  FastLineConverter& lines();  // made on first use

 private:
  const FastDictionary& dictionary_;
  LinesConverter runs_;
  std::unique_ptr<FastLineConverter> lines_;
};

class RunPipeline {
 public:
  RunPipeline(ByteSink& output, const LineList& dictionary, const CodePage& codePage,
              const ConversionSettings& settings, std::size_t sizeHint);
  virtual ~RunPipeline() = default;
  RunPipeline(const RunPipeline&) = delete;
  RunPipeline& operator=(const RunPipeline&) = delete;

  // Writes on a thread of its own while feed() runs on this one, waits for
  // every thread and throws the first failure.
  void run();

 protected:
  // Hands the runs over: on this thread, on the converting threads it starts,
  // or both. Each run is marked kFilled (a converting thread of
  // convertFilled() takes it) or converted in place and marked kConverted.
  virtual void feed() = 0;

  // The run with this index in the ring.
  Run& slot(std::size_t index) { return runs_[index % runs_.size()]; }
  std::size_t ringSize() const { return runs_.size(); }

  // Compiles the dictionary, once, before the first run is converted: for a
  // text of `text`'s extent when the first run is the whole input (a small
  // text against a large dictionary is searched directly, with no
  // automaton), else for a text of any size. The compiled one is kept for the
  // next input with the same dictionary. Safe to call from several threads.
  const FastDictionary& compile(const std::optional<TextExtent>& text);
  // The compiled dictionary; compile() came first.
  const FastDictionary& dictionary() const { return *dictionary_; }

  // Runs a thread's part; the first failure stops every part. A failure
  // while reading still lets the runs read before it be written.
  template <class Part>
  void guarded(Part&& part, bool stopOthers = true) {
    try {
      part();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      if (stopOthers) stopping_ = true;
      changed_.notify_all();
    }
  }

  // Another thread running `part` under guarded(); when the system has no
  // more, the ones there do the work, and without any the conversion fails
  // for want of memory. Called with the lock held or from the only feeder.
  void startWorker(std::function<void()> part);
  std::size_t workerCount() const { return workers_.size(); }

  // Converts the run's lines into its output (or marks it for line by line).
  void convertRun(Run& run, RunConverters& converters);

  // The converting threads' part when the feeder fills runs: each takes the
  // next filled run, converts it and marks it kConverted.
  void convertFilled();

  // No more runs than `count` will come (the writer stops after them).
  void setRunCount(std::size_t count);  // lock held

  // Frees a run for the feeder; one that held a huge line gives its memory back.
  void release(Run& run);

  const CodePage& codePage_;
  unsigned jobs_;
  const std::size_t runBytes_;  // 0: the feeder chooses

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::size_t filled_ = 0;  // runs marked kFilled (convertFilled() takes them in order)

 private:
  void write();
  void writeLineByLine(std::string_view paneText, FastLineConverter& lines);

  ByteSink& output_;
  const LineList& dictionaryLines_;
  std::once_flag compiled_;
  std::shared_ptr<const FastDictionary> dictionary_;  // once compiled
  const std::string lineBreak_;
  bool replaceBreaks_ = false;     // converted runs get their CR LF replaced
  bool lineByLineBreaks_ = false;  // each line written with the break itself
  std::vector<Run> runs_;          // a ring: run i in runs_[i % size]
  ProgressTicker progress_;

  std::size_t taken_ = 0;  // filled runs a converting thread took
  std::size_t runCount_ = static_cast<std::size_t>(-1);
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace qem::cli

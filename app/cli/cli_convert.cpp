#include "app/cli/cli_convert.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/cli/cli_progress.h"
#include "core/engine/dictionary_cache.h"
#include "core/engine/fast_converter.h"
#include "core/engine/key_search.h"
#include "core/engine/lines_converter.h"
#include "core/line_stream.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// Input read per run of lines: large enough that the handing over costs
// little, small enough that a few runs per thread stay in the caches.
constexpr std::size_t kDefaultRunBytes = std::size_t{512} << 10;
// The smallest run a small input is cut into.
constexpr std::size_t kSmallestRunBytes = std::size_t{64} << 10;
// A run whose result would pass this is converted line by line as it is
// written instead, so an exploding dictionary never holds more than a line.
constexpr std::size_t kRunResultBudget = kMemoCapacity;

// Runs for an input of a known size: a small one is cut finer, so that each
// thread gets a few runs and the runs in flight stay a part of the input
// instead of a fixed amount per thread.
std::size_t RunBytesFor(std::size_t inputSize, unsigned jobs) {
  if (inputSize == 0) return kDefaultRunBytes;
  return std::clamp(inputSize / (std::size_t{4} * jobs), kSmallestRunBytes, kDefaultRunBytes);
}

// Replaces each CR LF in `bytes` by `lineBreak` (at most two bytes) in place.
void ReplaceBreaks(std::string& bytes, std::string_view lineBreak) {
  char* out = bytes.data();
  const char* from = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (from < end) {
    const void* found = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
    const char* cr = found != nullptr ? static_cast<const char*>(found) : end;
    const bool isBreak = cr + 1 < end && cr[1] == '\n';
    const char* const pieceEnd = isBreak || cr == end ? cr : cr + 1;
    std::memmove(out, from, static_cast<std::size_t>(pieceEnd - from));
    out += pieceEnd - from;
    if (isBreak) {
      std::memcpy(out, lineBreak.data(), lineBreak.size());
      out += lineBreak.size();
    }
    from = isBreak ? cr + 2 : pieceEnd;
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
}

// True when every CR LF in a converted run is a line's break: no line of a
// single-byte or UTF-8 text holds CR or LF, and no replacement brings one.
bool BreaksAreOnlyLineEnds(const FastDictionary& dictionary) {
  if (dictionary.codePage().kind() == CodePage::Kind::DoubleByte) return false;
  return std::none_of(dictionary.entries().begin(), dictionary.entries().end(),
                      [](const CompiledEntry& entry) {
                        return entry.replacement.find_first_of("\r\n") != std::string::npos;
                      });
}

// A run of whole lines on its way through the pipeline.
struct Run {
  enum State { kFree, kFilled, kConverting, kConverted };
  State state = kFree;
  std::string input;    // raw bytes of whole lines
  std::string scratch;  // their pane text when it differs from the input
  std::string_view paneText;
  std::string output;
  bool lineByLine = false;  // too big a result for one piece: converted as written
  bool flush = false;       // the input paused after this run
};

// Reading on the calling thread, converting on `jobs` threads, writing on
// one more thread, each run written in the order read. At most a few runs
// per thread are in flight, so memory stays bounded by the runs and the
// longest line.
class StreamPipeline {
 public:
  StreamPipeline(ByteSource& input, ByteSink& output, const LineList& dictionary,
                 const CodePage& codePage, const ConversionSettings& settings)
      : input_(input),
        output_(output),
        dictionaryLines_(dictionary),
        codePage_(codePage),
        lineBreak_(settings.lineBreak),
        jobs_(settings.jobs != 0 ? settings.jobs
                                 : std::max(1u, std::thread::hardware_concurrency())),
        runBytes_(settings.runBytes != 0 ? settings.runBytes
                                         : RunBytesFor(input.sizeHint(), jobs_)),
        runs_(std::size_t{jobs_} + jobs_ / 2 + 3),
        progress_(settings.progress),
        watchers_(settings.watchers) {}

  void run() {
    // One converter needs no other thread: a batch of small files at -j 1
    // starts none at all.
    if (jobs_ == 1) return runAlone();
    std::thread writer;
    try {
      writer = std::thread([this] { guarded([this] { write(); }); });
    } catch (const std::system_error&) {
      throw std::bad_alloc();
    }
    guarded([this] { read(); }, false);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      readingDone_ = true;
    }
    wakeEveryone();
    writer.join();
    for (std::thread& worker : workers_) worker.join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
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
    }
    wakeEveryone();
  }

  // Each side waits on its own condition, so a change wakes only the thread
  // it concerns; stopping and the end of the input wake them all.
  void wakeEveryone() {
    slotFreed_.notify_all();
    runFilled_.notify_all();
    runConverted_.notify_all();
  }

  Run& slot(std::size_t index) { return runs_[index % runs_.size()]; }

  // Compiles the dictionary once the first run is read, before any thread
  // converts: when that run is the whole input, for a text of its extent
  // (a small text against a large dictionary is searched directly, with no
  // automaton), else for a text of any size. The compiled one is kept for
  // the next input with the same dictionary.
  void compile(const std::optional<TextExtent>& text) {
    dictionary_ = SharedFastDictionary(dictionaryLines_, codePage_, text);
    // A debugging aid for the benchmarks: how the engine will convert.
    if (std::getenv("QEM2TXT_PLAN") != nullptr) {
      std::fputs(dictionary_->plan().describe().c_str(), stderr);
    }
    const bool crlf = lineBreak_ == kLineBreak;
    replaceBreaks_ = !crlf && lineBreak_.size() <= 2 && BreaksAreOnlyLineEnds(*dictionary_);
    lineByLineBreaks_ = !crlf && !replaceBreaks_;
  }

  // Reading, converting and writing each run in turn on the calling thread.
  void runAlone() {
    std::string carry;
    std::unique_ptr<LinesConverter> converter;
    std::unique_ptr<FastLineConverter> lines;
    std::unique_ptr<FastLineConverter> writerLines;
    std::unique_ptr<RunWatcher> watcher;
    Run& run = runs_.front();
    for (bool ended = false; !ended;) {
      if (!readRun(run, carry, ended)) continue;
      ++filled_;
      if (!converter) {
        converter = std::make_unique<LinesConverter>(*dictionary_);
        if (watchers_) watcher = watchers_();
        converter->setReplacementSink(watcher ? watcher->sink() : nullptr);
      }
      if (lineByLineBreaks_ && !lines) lines = std::make_unique<FastLineConverter>(*dictionary_);
      convertRun(run, *converter, lines.get());
      if (watcher) watcher->finishRun(run.paneText, !lineByLineBreaks_ && !run.lineByLine);
      writeRun(run, writerLines);
    }
    output_.flush();
  }

  // Fills `run` with the next whole lines after `carry` (the start of a line
  // not yet whole, kept for the next run); false when it holds none. Sets
  // `ended` at the end of the input, and compiles the dictionary once the
  // first run is read.
  bool readRun(Run& run, std::string& carry, bool& ended) {
    run.input.assign(carry);
    run.flush = false;
    ended = fill(run);
    carry.assign(run.input, runEnd_, std::string::npos);
    run.input.resize(runEnd_);
    if (run.input.empty()) return false;
    if (!dictionary_) {
      compile(ended && filled_ == 0 ? std::optional(RawTextExtent(run.input)) : std::nullopt);
    }
    return true;
  }

  void read() {
    std::string carry;  // the start of a line not yet whole
    for (bool ended = false; !ended;) {
      Run* run = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        slotFreed_.wait(lock, [&] { return stopping_ || slot(filled_).state == Run::kFree; });
        if (stopping_) return;
        run = &slot(filled_);
      }
      if (!readRun(*run, carry, ended)) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        run->state = Run::kFilled;
        ++filled_;
        if (workers_.size() < jobs_ && workers_.size() < filled_) startWorker();
      }
      runFilled_.notify_one();
    }
  }

  // Reads into `run` until it holds a run's worth of whole lines, the input
  // pauses after a whole line, or the input ends (returns true). Sets runEnd_.
  bool fill(Run& run) {
    std::string& bytes = run.input;
    std::size_t cut = 0;
    for (;;) {
      const std::size_t before = bytes.size();
      const std::size_t room = before < runBytes_ ? runBytes_ - before : before;
      bytes.resize(before + room);
      const std::size_t got = input_.read(bytes.data() + before, room);
      bytes.resize(before + got);
      bool ended = got == 0;
      if (const void* nul = std::memchr(bytes.data() + before, '\0', got)) {
        bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
        ended = true;  // the text ends at its first NUL; nothing after it is read
      }
      if (ended) {
        runEnd_ = bytes.size();
        return true;
      }
      const bool full = bytes.size() >= runBytes_;
      const bool paused = !full && !input_.moreAtOnce();
      if (full || paused) {
        cut = std::max(cut, WholeLinesEnd(bytes, codePage_, false, before));
        if (cut > 0) {
          runEnd_ = cut;
          run.flush = paused;
          return false;
        }
        // No line ends yet: a line longer than any pane can hold never will.
        if (bytes.size() > kMemoCapacity) ThrowLineTooLong();
      }
    }
  }

  // Another converting thread; when the system has no more, the ones there
  // do the work, and without any the conversion fails for want of memory.
  void startWorker() {
    try {
      workers_.emplace_back([this] { guarded([this] { convert(); }); });
    } catch (const std::system_error&) {
      if (workers_.empty()) throw std::bad_alloc();
      jobs_ = static_cast<unsigned>(workers_.size());
    }
  }

  void convert() {
    LinesConverter converter(*dictionary_);
    std::unique_ptr<FastLineConverter> lines;  // for breaks written line by line
    const std::unique_ptr<RunWatcher> watcher = watchers_ ? watchers_() : nullptr;
    converter.setReplacementSink(watcher ? watcher->sink() : nullptr);
    for (;;) {
      Run* run = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        runFilled_.wait(lock, [&] { return stopping_ || readingDone_ || taken_ < filled_; });
        if (stopping_ || taken_ >= filled_) return;
        run = &slot(taken_++);
        run->state = Run::kConverting;
      }
      if (lineByLineBreaks_ && !lines) lines = std::make_unique<FastLineConverter>(*dictionary_);
      convertRun(*run, converter, lines.get());
      if (watcher) watcher->finishRun(run->paneText, !lineByLineBreaks_ && !run->lineByLine);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        run->state = Run::kConverted;
      }
      runConverted_.notify_one();
    }
  }

  void convertRun(Run& run, LinesConverter& converter, FastLineConverter* lines) {
    run.paneText = PaneTextOfRun(run.input, codePage_, run.scratch);
    run.output.clear();
    run.lineByLine = false;
    try {
      if (lineByLineBreaks_) {
        for (const std::string_view line : PaneLines(run.paneText)) {
          run.output += lines->convert(line, kRunResultBudget);
          run.output += lineBreak_;
          if (run.output.size() > kRunResultBudget) ThrowTextExceedsCapacity();
        }
      } else {
        converter.convert(run.paneText, run.output, kRunResultBudget);
        if (replaceBreaks_) ReplaceBreaks(run.output, lineBreak_);
      }
    } catch (const Error& error) {
      if (error.kind() != ErrorKind::Capacity) throw;
      run.lineByLine = true;  // the writer converts it line by line, as it writes
      run.output.clear();
    }
  }

  void write() {
    std::unique_ptr<FastLineConverter> lines;
    for (std::size_t next = 0;; ++next) {
      Run* run = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        runConverted_.wait(lock, [&] {
          return stopping_ || slot(next).state == Run::kConverted ||
                 (readingDone_ && next >= filled_);
        });
        if (stopping_ || slot(next).state != Run::kConverted) break;
        run = &slot(next);
      }
      writeRun(*run, lines);
      release(*run);
    }
    bool stopped = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped = stopping_;
    }
    if (!stopped) output_.flush();
  }

  void writeRun(Run& run, std::unique_ptr<FastLineConverter>& lines) {
    if (run.lineByLine) {
      if (!lines) lines = std::make_unique<FastLineConverter>(*dictionary_);
      writeLineByLine(run.paneText, *lines);
    } else {
      output_.write(run.output);
    }
    if (run.flush) output_.flush();
    if (progress_ != nullptr) progress_->add(run.input.size());
  }

  void writeLineByLine(std::string_view paneText, FastLineConverter& lines) {
    for (const std::string_view line : PaneLines(paneText)) {
      if (line.size() > kLongestLine) ThrowLineTooLong();
      std::string_view converted;
      try {
        converted = lines.convert(line, kLongestLine);
      } catch (const Error& error) {
        if (error.kind() != ErrorKind::Capacity) throw;
        ThrowLineTooLong();
      }
      if (converted.size() > kLongestLine) ThrowLineTooLong();
      output_.write(converted);
      output_.write(lineBreak_);
    }
  }

  // Frees a run for the reader; one that held a huge line gives its memory back.
  void release(Run& run) {
    for (std::string* buffer : {&run.input, &run.scratch, &run.output}) {
      if (buffer->capacity() > 4 * runBytes_ + (std::size_t{1} << 20)) std::string().swap(*buffer);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run.state = Run::kFree;
    }
    slotFreed_.notify_one();
  }

  ByteSource& input_;
  ByteSink& output_;
  const LineList& dictionaryLines_;
  const CodePage& codePage_;
  std::shared_ptr<const FastDictionary> dictionary_;  // once the first run is read
  const std::string lineBreak_;
  bool replaceBreaks_ = false;     // converted runs get their CR LF replaced
  bool lineByLineBreaks_ = false;  // each line written with the break itself
  unsigned jobs_;
  const std::size_t runBytes_;
  std::vector<Run> runs_;   // a ring: run i in runs_[i % size]
  std::size_t runEnd_ = 0;  // set by fill()
  ProgressTicker* const progress_;
  const std::function<std::unique_ptr<RunWatcher>()> watchers_;

  std::mutex mutex_;
  std::condition_variable slotFreed_;     // the reader waits for a free run
  std::condition_variable runFilled_;     // the converters wait for a run to convert
  std::condition_variable runConverted_;  // the writer waits for the next run
  std::size_t filled_ = 0;                // runs handed to the converters
  std::size_t taken_ = 0;                 // runs a converter took
  bool readingDone_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace

void ThrowLineTooLong() { throw Error(ErrorKind::LineTooLong, kLineTooLong); }

std::size_t RunBytesForTests() {
  const char* value = std::getenv("QEM2TXT_TEST_RUN_BYTES");
  if (value == nullptr) return 0;
  return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

void ConvertStream(ByteSource& input, ByteSink& output, const LineList& dictionary,
                   const CodePage& codePage, const ConversionSettings& settings) {
  StreamPipeline pipeline(input, output, dictionary, codePage, settings);
  pipeline.run();
}

}  // namespace qem::cli

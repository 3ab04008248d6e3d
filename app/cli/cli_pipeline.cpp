/*
 * Converts a text in runs on several threads and writes the results in the order of the input. The
 * calling thread feeds runs into slots, workers take filled slots and convert them, and one writer
 * thread waits for each slot in turn, writes it and frees it for reuse. The slot states and
 * counters are shared under mutex_, and changed_ wakes whoever waits for them. A run that fails to
 * convert within its budget is left to the writer, which converts it line by line.
 */
#include "app/cli/cli_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "core/engine/dictionary_cache.h"
#include "core/line_stream.h"
#include "core/textlines.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// A run whose result would pass this is converted line by line as it is
// written instead, so an exploding dictionary never holds more than a line.
constexpr std::size_t kRunResultBudget = kMemoCapacity;

[[noreturn]] void ThrowLineTooLong() { throw Error(std::string(kLineTooLong)); }

// Replaces each CR LF in `bytes` by `lineBreak` (at most two bytes) in place.
void ReplaceBreaks(std::string& bytes, std::string_view lineBreak) {
  // `out` never passes `from`, as a break of at most two bytes replaces two; a longer one would
  // overwrite text not yet read. With "\n", the 6 bytes "a\r\nb\r\n" become the 4 bytes "a\nb\n".
  char* out = bytes.data();
  const char* from = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (from < end) {
    const void* found = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
    const char* cr = found != nullptr ? static_cast<const char*>(found) : end;
    const bool isBreak = cr + 1 < end && cr[1] == '\n';
    // A CR without LF is kept as text: the piece then includes it, and the search goes on behind
    // it.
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
  // In a double-byte text a CR LF pair is not taken as proof of a line's end, so breaks are then
  // set line by line.
  if (dictionary.codePage().kind() == CodePage::Kind::DoubleByte) return false;
  return std::none_of(dictionary.entries().begin(), dictionary.entries().end(),
                      [](const CompiledEntry& entry) {
                        return entry.replacement.find_first_of("\r\n") != std::string::npos;
                      });
}

bool ShowProgress(ProgressMode mode) {
  return mode == ProgressMode::On || (mode == ProgressMode::Auto && StandardErrorIsTerminal());
}

}  // namespace

FastLineConverter& RunConverters::lines() {
  // Built on first use, so a thread that never converts single lines does not pay for it.
  if (!lines_) lines_ = std::make_unique<FastLineConverter>(dictionary_);
  return *lines_;
}

RunPipeline::RunPipeline(ByteSink& output, const LineList& dictionary, const CodePage& codePage,
                         const ConversionSettings& settings, std::size_t sizeHint)
    : codePage_(codePage),
      jobs_(settings.jobs != 0 ? settings.jobs : std::max(1u, std::thread::hardware_concurrency())),
      runBytes_(settings.runBytes),
      output_(output),
      dictionaryLines_(dictionary),
      lineBreak_(settings.lineBreak),
      runs_(std::size_t{jobs_} + jobs_ / 2 + 3),
      progress_(ShowProgress(settings.progress), sizeHint) {}

const FastDictionary& RunPipeline::compile(const std::optional<TextExtent>& text) {
  // Threads may arrive here together; one compiles and the others wait for it. Only the `text` of
  // the call that compiles has an effect.
  std::call_once(compiled_, [&] {
    dictionary_ = SharedFastDictionary(dictionaryLines_, codePage_, text);
    const bool crlf = lineBreak_ == kLineBreak;
    // Swapping breaks in the finished run is chosen only when no CR LF can be part of a line and
    // the new break fits in place. Otherwise each line is converted on its own and its break added
    // after it.
    replaceBreaks_ = !crlf && lineBreak_.size() <= 2 && BreaksAreOnlyLineEnds(*dictionary_);
    lineByLineBreaks_ = !crlf && !replaceBreaks_;
  });
  return *dictionary_;
}

void RunPipeline::run() {
  std::thread writer;
  try {
    writer = std::thread([this] { guarded([this] { write(); }); });
  } catch (const std::system_error&) {
    throw std::bad_alloc();
  }
  guarded([this] { feed(); }, false);
  {
    // Whatever the feeder handed over is all there is; a feeder that
    // failed set no count, so the writer stops after what it filled.
    std::lock_guard<std::mutex> lock(mutex_);
    // The largest size_t marks a count not set yet. Without a count the writer could wait for a
    // run that never comes.
    if (runCount_ == static_cast<std::size_t>(-1) && failure_) runCount_ = filled_;
  }
  changed_.notify_all();
  writer.join();
  // Every thread is joined before the failure is rethrown, because destroying a std::thread that
  // is still joinable ends the program.
  for (std::thread& worker : workers_) worker.join();
  if (failure_) std::rethrow_exception(failure_);
}

void RunPipeline::startWorker(std::function<void()> part) {
  try {
    workers_.emplace_back([this, part = std::move(part)] { guarded(part); });
  } catch (const std::system_error&) {
    // One worker is enough to go on, so a refused thread only lowers jobs_ to the number already
    // running. Without any worker nothing would convert the runs.
    if (workers_.empty()) throw std::bad_alloc();
    jobs_ = static_cast<unsigned>(workers_.size());
  }
}

void RunPipeline::setRunCount(std::size_t count) {
  runCount_ = count;
  changed_.notify_all();
}

void RunPipeline::convertFilled() {
  RunConverters converters(dictionary());
  for (;;) {
    Run* run = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || taken_ < filled_ || taken_ >= runCount_; });
      // Filled runs are still taken after the count is known; a worker leaves only when none
      // remain or the pipeline is stopping.
      if (stopping_ || taken_ >= filled_) return;
      run = &slot(taken_++);
      run->state = Run::kConverting;
    }
    // Done without the lock, so that runs convert side by side. They may finish out of order,
    // since the writer waits for each in turn.
    convertRun(*run, converters);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run->state = Run::kConverted;
    }
    changed_.notify_all();
  }
}

void RunPipeline::convertRun(Run& run, RunConverters& converters) {
  run.paneText = PaneTextOfRun(run.lines(), codePage_, run.scratch);
  run.output.clear();
  run.lineByLine = false;
  try {
    if (lineByLineBreaks_) {
      FastLineConverter& lines = converters.lines();
      for (const std::string_view line : PaneLines(run.paneText)) {
        run.output += lines.convert(line, kRunResultBudget);
        run.output += lineBreak_;
        // Checked after each line, since the limit given to convert covers one line and not the
        // sum of the run.
        if (run.output.size() > kRunResultBudget) {
          throw Error(std::string(kTextExceedsMemoCapacity));
        }
      }
    } else {
      converters.runs().convert(run.paneText, run.output, kRunResultBudget);
      if (replaceBreaks_) ReplaceBreaks(run.output, lineBreak_);
    }
  } catch (const Error&) {
    // Catches Error only; other exceptions, such as bad_alloc, leave the worker's loop.
    run.lineByLine = true;  // the writer converts it line by line, as it writes
    run.output.clear();
  }
}

void RunPipeline::write() {
  std::unique_ptr<RunConverters> converters;
  for (std::size_t next = 0;; ++next) {
    Run* run = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return stopping_ || slot(next).state == Run::kConverted || next >= runCount_;
      });
      // Awake with the slot not converted means that the runs are used up.
      if (stopping_ || slot(next).state != Run::kConverted) break;
      run = &slot(next);
    }
    // Raised only when its turn comes, so the results of all earlier runs have already been handed
    // to the output.
    if (run->failure) std::rethrow_exception(run->failure);
    if (run->lineByLine) {
      if (!converters) converters = std::make_unique<RunConverters>(dictionary());
      writeLineByLine(run->paneText, converters->lines());
    } else {
      output_.write(run->output);
    }
    if (run->flush) output_.flush();
    progress_.add(run->length);
    // Copied before release, after which the slot may be filled again for another run.
    const bool last = run->last;
    const bool lineTooLong = run->lineTooLong;
    release(*run);
    // Thrown after the run's own result is written, so the text ahead of the overlong line is not
    // lost.
    if (lineTooLong) ThrowLineTooLong();
    if (last) break;
  }
  bool stopped = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped = stopping_;
  }
  if (!stopped) output_.flush();
}

void RunPipeline::writeLineByLine(std::string_view paneText, FastLineConverter& lines) {
  for (const std::string_view line : PaneLines(paneText)) {
    // Length is checked before converting and again on the result, since replacements can make a
    // short line long. Lines already written stay written.
    if (line.size() > kLongestLine) ThrowLineTooLong();
    std::string_view converted;
    try {
      converted = lines.convert(line, kLongestLine);
    } catch (const Error&) {
      ThrowLineTooLong();
    }
    if (converted.size() > kLongestLine) ThrowLineTooLong();
    output_.write(converted);
    output_.write(lineBreak_);
  }
}

void RunPipeline::release(Run& run) {
  // Buffers are kept for the next run to save allocations, but one grown past four times the run
  // size, or 4 MiB if that is more, is given back. Swapping with an empty string frees the memory,
  // which clear() need not do.
  const std::size_t keep = 4 * std::max(runBytes_, std::size_t{1} << 20);
  for (std::string* buffer : {&run.input, &run.scratch, &run.output}) {
    if (buffer->capacity() > keep) std::string().swap(*buffer);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    run.failure = nullptr;
    // Set last and under the lock: from here on the slot may be reused, so the caller must not
    // touch the run again.
    run.state = Run::kFree;
  }
  changed_.notify_all();
}

}  // namespace qem::cli

#include "core/engine/pane_conversion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/capacity.h"
#include "core/engine/dictionary_cache.h"
#include "core/engine/fast_converter.h"
#include "core/engine/lines_converter.h"
#include "platform/errors.h"
#include "platform/memory.h"

namespace qem {
namespace {

// Room for the result: the source's size and a quarter more, since
// replacements tend to be longer than their keys. Reserved memory that is
// never written costs no physical memory, while growing past the reserve
// would copy the whole result once more.
void ReserveResult(std::string& result, std::size_t sourceSize, std::size_t capacity) {
  if (!result.empty()) return;
  result.reserve(std::min(capacity, sourceSize + sourceSize / 4));
  AdviseLargePages(result.data(), result.capacity());
}

// One converted line onto the result, failing as the reference does when the
// result would pass the capacity.
void AppendChecked(std::string& result, std::string_view converted, std::size_t capacity) {
  AppendLineWithinCapacity(result, converted, capacity);
}

// Reports progress about once per step of source bytes, and at the end.
class ProgressTicker {
 public:
  ProgressTicker(const ConversionProgress& progress, std::size_t total)
      : progress_(progress), total_(total) {}
  void advance(std::size_t bytes) {
    done_ = std::min(total_, done_ + bytes);
    if (progress_ && done_ - reported_ >= kStep) report();
  }
  void finish() {
    done_ = total_;
    if (progress_) report();
  }

 private:
  static constexpr std::size_t kStep = std::size_t{1} << 20;
  void report() {
    reported_ = done_;
    progress_(done_, total_);
  }
  const ConversionProgress& progress_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t reported_ = 0;
};

// A run of source lines converted by one thread.
struct Chunk {
  std::size_t firstLine = 0;
  std::size_t endLine = 0;
  std::size_t sourceBytes = 0;
  enum State { kPending, kTaken, kDone };
  std::atomic<int> state{kPending};
  // The lines a worker finished, each followed by CR LF; lineEnds[i] is the
  // end of line firstLine + i. Lines past them are left to the joining
  // thread, which converts them with the reference limits.
  std::string output;
  std::vector<std::size_t> lineEnds;
};

// Workers take chunks in order and convert as many of their lines as they
// safely can; the calling thread joins the chunks in order, redoes whatever
// a worker left undone and applies the capacity checks exactly as the
// single-threaded conversion does, so the outcome cannot depend on timing.
//
// Memory stays bounded when the text explodes: a worker gives up a line
// whose working text passes a small share of the capacity, and once the
// lines finished by all threads together pass the capacity no new chunk is
// started (the capacity stop then lies within the chunks already started).
class ParallelRun {
 public:
  ParallelRun(const std::vector<std::string_view>& lines, const FastDictionary& dictionary,
              std::size_t capacity, unsigned threads, std::size_t chunkBytes)
      : lines_(lines), dictionary_(dictionary), capacity_(capacity) {
    splitIntoChunks(chunkBytes);
    workerLineLimit_ = std::max<std::size_t>(1, capacity / (std::size_t{4} * threads));
    for (unsigned i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads; the joining thread covers what none takes
      }
    }
  }

  ~ParallelRun() {
    stop_ = true;
    for (auto& worker : workers_) worker.join();
  }

  void join(std::string& result, const ConversionProgress& progress, std::size_t sourceSize) {
    FastLineConverter converter(dictionary_);
    ProgressTicker ticker(progress, sourceSize);
    try {
      for (std::size_t k = 0; k < chunkCount_; ++k) {
        Chunk& chunk = chunks_[k];
        if (!take(chunk)) waitFor(chunk);
        joinChunk(chunk, converter, result);
        ticker.advance(chunk.sourceBytes);
      }
    } catch (...) {
      stop_ = true;
      throw;
    }
    ticker.finish();
  }

 private:
  void splitIntoChunks(std::size_t chunkBytes) {
    std::vector<std::size_t> firstLines;
    std::size_t bytes = chunkBytes;  // start a chunk at the first line
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (bytes >= chunkBytes) {
        firstLines.push_back(i);
        bytes = 0;
      }
      bytes += lines_[i].size() + kLineBreak.size();
    }
    chunkCount_ = firstLines.size();
    chunks_ = std::make_unique<Chunk[]>(chunkCount_);
    for (std::size_t k = 0; k < chunkCount_; ++k) {
      Chunk& chunk = chunks_[k];
      chunk.firstLine = firstLines[k];
      chunk.endLine = k + 1 < chunkCount_ ? firstLines[k + 1] : lines_.size();
      for (std::size_t i = chunk.firstLine; i < chunk.endLine; ++i) {
        chunk.sourceBytes += lines_[i].size() + kLineBreak.size();
      }
    }
  }

  static bool take(Chunk& chunk) {
    int expected = Chunk::kPending;
    return chunk.state.compare_exchange_strong(expected, Chunk::kTaken);
  }

  void work() {
    std::unique_ptr<FastLineConverter> converter;
    try {
      converter = std::make_unique<FastLineConverter>(dictionary_);
    } catch (...) {
      return;  // out of memory: the joining thread does the work
    }
    while (!stop_) {
      const std::size_t k = nextChunk_.fetch_add(1);
      if (k >= chunkCount_) return;
      Chunk& chunk = chunks_[k];
      if (!take(chunk)) continue;
      try {
        convertLines(chunk, *converter);
      } catch (...) {
        stop_ = true;  // out of memory: leave the rest to the joining thread
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk.state = Chunk::kDone;
      }
      done_.notify_all();
    }
  }

  void convertLines(Chunk& chunk, FastLineConverter& converter) {
    for (std::size_t i = chunk.firstLine; i < chunk.endLine && !stop_; ++i) {
      std::string_view converted;
      try {
        converted = converter.convert(lines_[i], std::min(capacity_, workerLineLimit_));
      } catch (const Error&) {
        return;  // too long for a worker's share; the joining thread decides
      }
      chunk.output.append(converted).append(kLineBreak);
      chunk.lineEnds.push_back(chunk.output.size());
      countFinished(converted.size() + kLineBreak.size());
    }
  }

  void countFinished(std::size_t bytes) {
    if (finishedBytes_.fetch_add(bytes) + bytes > capacity_) stop_ = true;
  }

  void waitFor(Chunk& chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return chunk.state == Chunk::kDone; });
  }

  void joinChunk(Chunk& chunk, FastLineConverter& converter, std::string& result) {
    const bool atLineStart = result.empty() || result.ends_with(kLineBreak);
    if (atLineStart && result.size() + chunk.output.size() <= capacity_) {
      result.append(chunk.output, 0, chunk.lineEnds.empty() ? 0 : chunk.lineEnds.back());
    } else {
      std::size_t begin = 0;
      for (const std::size_t end : chunk.lineEnds) {
        const std::string_view line(chunk.output.data() + begin, end - begin);
        AppendChecked(result, line.substr(0, line.size() - kLineBreak.size()), capacity_);
        begin = end;
      }
    }
    for (std::size_t i = chunk.firstLine + chunk.lineEnds.size(); i < chunk.endLine; ++i) {
      const std::string_view converted = converter.convert(lines_[i], capacity_);
      AppendChecked(result, converted, capacity_);
      countFinished(converted.size() + kLineBreak.size());
    }
    std::string().swap(chunk.output);
    std::vector<std::size_t>().swap(chunk.lineEnds);
  }

  const std::vector<std::string_view>& lines_;
  const FastDictionary& dictionary_;
  const std::size_t capacity_;
  std::size_t workerLineLimit_ = 0;
  std::unique_ptr<Chunk[]> chunks_;
  std::size_t chunkCount_ = 0;
  std::atomic<std::size_t> nextChunk_{0};
  std::atomic<std::size_t> finishedBytes_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
};

std::size_t ChooseChunkBytes(std::size_t sourceSize, unsigned threads) {
  const std::size_t share = sourceSize / (std::size_t{16} * threads);
  return std::clamp<std::size_t>(share, std::size_t{16} << 10, std::size_t{1} << 20);
}

}  // namespace

void ConvertPaneTextFast(std::string_view sourcePaneText, const LineList& dictionary,
                         const CodePage& codePage, std::string& result, std::size_t capacity,
                         const ConversionProgress& progress) {
  const std::shared_ptr<const FastDictionary> compiled =
      SharedFastDictionary(dictionary, codePage, PaneTextExtent(sourcePaneText));
  const FastDictionary& fast = *compiled;
  LinesConverter converter(fast);
  ProgressTicker ticker(progress, sourcePaneText.size());
  ReserveResult(result, sourcePaneText.size(), capacity);
  converter.convert(sourcePaneText, result, capacity,
                    [&](std::size_t bytes) { ticker.advance(bytes); });
  ticker.finish();
}

void ConvertPaneTextParallel(std::string_view sourcePaneText, const LineList& dictionary,
                             const CodePage& codePage, std::string& result, std::size_t capacity,
                             const ParallelConversionOptions& options) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (threads == 1) {
    ConvertPaneTextFast(sourcePaneText, dictionary, codePage, result, capacity, options.progress);
    return;
  }
  const std::shared_ptr<const FastDictionary> compiled =
      SharedFastDictionary(dictionary, codePage, PaneTextExtent(sourcePaneText));
  const FastDictionary& fast = *compiled;
  const std::vector<std::string_view> lines = PaneLines(sourcePaneText);
  const std::size_t chunkBytes = options.chunkBytes != 0
                                     ? options.chunkBytes
                                     : ChooseChunkBytes(sourcePaneText.size(), threads);
  ReserveResult(result, sourcePaneText.size(), capacity);
  ParallelRun run(lines, fast, capacity, threads, chunkBytes);
  run.join(result, options.progress, sourcePaneText.size());
}

}  // namespace qem

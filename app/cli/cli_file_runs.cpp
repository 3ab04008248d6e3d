#include "app/cli/cli_file_runs.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/line_stream.h"
#include "core/textlines.h"

namespace qem::cli {
namespace {

// Chunks grow from the smallest, so that the first runs are converted and
// written soon, to the largest, which keeps the handing over cheap; near the
// end they shrink again, so that the threads run out of work together.
constexpr std::uint64_t kSmallestChunk = std::uint64_t{64} << 10;
constexpr std::uint64_t kLargestChunk = std::uint64_t{512} << 10;
// Read past a chunk's end with it, where its run most likely ends.
constexpr std::uint64_t kLookAhead = std::uint64_t{16} << 10;
// What a run holds at most while its end is searched for; a longer line is
// searched through in blocks, and its run read again once the end is found.
constexpr std::uint64_t kMostHeldWhileSearching = std::uint64_t{4} << 20;
constexpr std::uint64_t kSearchBlock = std::uint64_t{1} << 20;
constexpr std::uint64_t kNowhere = static_cast<std::uint64_t>(-1);

// The offset of the first NUL in `bytes`, which start at offset `at`.
std::uint64_t FirstNul(std::string_view bytes, std::uint64_t at) {
  const void* found = std::memchr(bytes.data(), '\0', bytes.size());
  if (found == nullptr) return kNowhere;
  return at + static_cast<std::uint64_t>(static_cast<const char*>(found) - bytes.data());
}

}  // namespace

FileRuns::FileRuns(ByteSource& input, ByteSink& output, const LineList& dictionary,
                   const CodePage& codePage, const ConversionSettings& settings)
    : RunPipeline(output, dictionary, codePage, settings,
                  static_cast<std::size_t>(input.positionedSize())),
      input_(input),
      size_(input.positionedSize()),
      cuts_(ringSize() + 1) {}

std::uint64_t FileRuns::chunkSize(std::size_t index, std::uint64_t remaining) const {
  std::uint64_t size = runBytes_;
  if (size == 0) {
    size = std::clamp<std::uint64_t>(remaining / (2 * std::uint64_t{planJobs_}), kSmallestChunk,
                                     kLargestChunk);
    if (index < 8) size = std::min(size, kSmallestChunk << index);
  }
  return std::min(size, remaining);
}

void FileRuns::feed() {
  planJobs_ = jobs_;  // fewer threads may start; the plan stays the same
  std::size_t chunks = 0;
  for (std::uint64_t at = 0; at < size_ && chunks < jobs_; ++chunks) {
    at += chunkSize(chunks, size_ - at);
  }
  for (std::size_t i = 0; i < chunks; ++i) startWorker([this] { cutAndConvert(); });
}

bool FileRuns::claim(Chunk& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return stopping_ || ended_ || planned_ >= size_ || slot(claimed_).state == Run::kFree;
  });
  if (stopping_ || ended_ || planned_ >= size_) return false;
  chunk.index = claimed_++;
  chunk.from = planned_;
  planned_ += chunkSize(chunk.index, size_ - planned_);
  chunk.to = planned_;
  slot(chunk.index).state = Run::kTaken;
  if (planned_ >= size_) setRunCount(claimed_);
  return true;
}

void FileRuns::cutAndConvert() {
  std::optional<RunConverters> converters;  // once the dictionary is compiled
  Chunk chunk;
  while (claim(chunk)) {
    Run& run = slot(chunk.index);
    bool cutDone = false;
    try {
      if (!cut(run, chunk)) {
        release(run);
        continue;
      }
      cutDone = true;
      if (!converters) {
        // Compiled while the other threads read their first chunks; for the
        // text's own extent when this one chunk is all of it.
        const bool whole = chunk.index == 0 && chunk.to >= size_;
        converters.emplace(
            compile(whole ? std::optional(RawTextExtent(run.lines())) : std::nullopt));
      }
      convertRun(run, *converters);
    } catch (...) {
      // Reported when the writer comes to this run, after the runs before.
      run.failure = std::current_exception();
      run.last = true;
      if (!cutDone) decideEnd(chunk.index, 0, true);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run.state = Run::kConverted;
    }
    changed_.notify_all();
  }
}

bool FileRuns::readOn(std::string& bytes, std::uint64_t at, std::uint64_t count) {
  const std::size_t before = bytes.size();
  bytes.resize(before + static_cast<std::size_t>(count));
  const std::size_t got = input_.readAt(at, bytes.data() + before, static_cast<std::size_t>(count));
  bytes.resize(before + got);
  return got < count || at + got >= size_;
}

bool FileRuns::startOf(std::size_t index, std::uint64_t& start) {
  if (index == 0) {
    start = 0;
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  const Cut& before = cuts_[(index - 1) % cuts_.size()];
  changed_.wait(lock, [&] { return stopping_ || before.chunk == index - 1; });
  if (stopping_ || before.last) return false;
  start = before.at;
  return true;
}

void FileRuns::decideEnd(std::size_t index, std::uint64_t at, bool last) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cuts_[index % cuts_.size()] = Cut{index, at, last};
    if (last) ended_ = true;
  }
  changed_.notify_all();
}

FileRuns::Ending FileRuns::findEnd(Run& run, const Chunk& chunk, std::uint64_t from, bool atEnd) {
  const std::uint64_t held = from + run.input.size();
  // The text ends at its first NUL: a NUL in the chunk ends this run or,
  // should it come before this run's start, the run before.
  if (const std::uint64_t nul = FirstNul(std::string_view(run.input), from); nul != kNowhere) {
    return {nul, true};
  }
  if (chunk.to >= size_ || held < chunk.to) return {held, true};
  LineStartSearch search(codePage_);
  const std::uint64_t searchFrom = chunk.to - 1;
  std::string_view piece =
      std::string_view(run.input).substr(static_cast<std::size_t>(searchFrom - from));
  std::uint64_t pieceAt = searchFrom;
  bool holding = true;  // the run still holds every byte searched
  std::string block;    // what the search reads past that
  for (;;) {
    const std::size_t found = search.scan(piece, atEnd);
    const std::uint64_t searched = pieceAt + piece.size();
    if (found != std::string_view::npos) {
      const std::uint64_t at = searchFrom + found;
      return {at, at >= size_ || (atEnd && at >= searched)};
    }
    // One line that no pane can hold ends the text; the writer says so
    // after the lines before it.
    if (search.bytesInOneLine() > kMemoCapacity + 1) {
      const std::uint64_t passedOver =
          search.passedOver() > 0 ? searchFrom + search.passedOver() : 0;
      return {searched, true, true, passedOver};
    }
    // Read on: into the run while what it holds stays small (the bytes are
    // likely its own), past that into a block used again and again.
    const std::uint64_t more = std::min(kSearchBlock, size_ - searched);
    holding = holding && searched - from + more <= kMostHeldWhileSearching;
    if (holding) {
      const std::size_t before = run.input.size();
      atEnd = readOn(run.input, searched, more);
      piece = std::string_view(run.input).substr(before);
    } else {
      block.clear();
      atEnd = readOn(block, searched, more);
      piece = block;
    }
    pieceAt = searched;
    if (const std::uint64_t nul = FirstNul(piece, pieceAt); nul != kNowhere) return {nul, true};
  }
}

bool FileRuns::cut(Run& run, const Chunk& chunk) {
  const std::uint64_t lookAhead = std::min(kLookAhead, chunk.to - chunk.from);
  run.input.clear();
  std::uint64_t from = chunk.from;  // the offset of run.input[0]
  bool atEnd = readOn(run.input, from, std::min(size_, chunk.to + lookAhead) - from);
  const Ending ending = findEnd(run, chunk, from, atEnd);
  decideEnd(chunk.index, ending.at, ending.last);

  std::uint64_t start = 0;
  if (!startOf(chunk.index, start)) return false;
  std::uint64_t end = std::max(start, ending.at);
  bool last = ending.last;
  if (ending.lineTooLong) {
    // The run's lines end where the line too long starts: before the chunk's
    // end, or after the break byte the search passed over, should that be one.
    const std::uint64_t passed = ending.passedOver;
    end = passed > 0 && passed - chunk.to <= kMemoCapacity ? passed + 1 : chunk.to;
    end = std::max(start, end);
  }
  if (start < from || end > from + run.input.size()) {
    // A line longer than the chunk: the run's bytes read afresh.
    run.input.clear();
    from = start;
    if (readOn(run.input, start, end - start) && from + run.input.size() < end) {
      end = from + run.input.size();  // the file shrank meanwhile
      last = true;
    }
  }
  std::string_view lines = std::string_view(run.input).substr(
      static_cast<std::size_t>(start - from), static_cast<std::size_t>(end - start));
  if (ending.lineTooLong) {
    lines = lines.substr(0, WholeLinesEnd(lines, codePage_, false));
  } else if (const std::uint64_t nul = FirstNul(lines, start); nul != kNowhere) {
    lines = lines.substr(0, static_cast<std::size_t>(nul - start));
    last = true;
  }
  if (last) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  run.begin = static_cast<std::size_t>(start - from);
  run.length = lines.size();
  run.last = last;
  run.lineTooLong = ending.lineTooLong;
  run.flush = false;
  return true;
}

}  // namespace qem::cli

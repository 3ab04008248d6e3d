#include "app/cli/cli_stream_runs.h"

#include <algorithm>
#include <cstring>

#include "core/line_stream.h"
#include "core/textlines.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// Input read per run of lines: large enough that the handing over costs
// little, small enough that a few runs per thread stay in the caches.
constexpr std::size_t kDefaultReadBytes = std::size_t{512} << 10;

}  // namespace

StreamRuns::StreamRuns(ByteSource& input, ByteSink& output, const LineList& dictionary,
                       const CodePage& codePage, const ConversionSettings& settings)
    : RunPipeline(output, dictionary, codePage, settings, input.sizeHint()),
      input_(input),
      readBytes_(settings.runBytes != 0 ? settings.runBytes : kDefaultReadBytes) {}

void StreamRuns::feed() {
  std::string carry;  // the start of a line not yet whole
  for (bool ended = false; !ended;) {
    Run* run = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || slot(filled_).state == Run::kFree; });
      if (stopping_) return;
      run = &slot(filled_);
    }
    run->input.assign(carry);
    run->flush = false;
    ended = fill(*run);
    carry.assign(run->input, runEnd_, std::string::npos);
    run->input.resize(runEnd_);
    run->holdAll();
    if (run->input.empty()) continue;
    if (filled_ == 0) compile(ended ? std::optional(RawTextExtent(run->input)) : std::nullopt);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      run->state = Run::kFilled;
      ++filled_;
      if (workerCount() < jobs_ && workerCount() < filled_) {
        startWorker([this] { convertFilled(); });
      }
    }
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  setRunCount(filled_);
}

bool StreamRuns::fill(Run& run) {
  std::string& bytes = run.input;
  std::size_t cut = 0;
  for (;;) {
    const std::size_t before = bytes.size();
    const std::size_t room = before < readBytes_ ? readBytes_ - before : before;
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
    const bool full = bytes.size() >= readBytes_;
    const bool paused = !full && !input_.moreAtOnce();
    if (full || paused) {
      cut = std::max(cut, WholeLinesEnd(bytes, codePage_, false, before));
      if (cut > 0) {
        runEnd_ = cut;
        run.flush = paused;
        return false;
      }
      // No line ends yet: a line longer than any pane can hold never will.
      if (bytes.size() > kMemoCapacity) throw Error(std::string(kLineTooLong));
    }
  }
}

}  // namespace qem::cli

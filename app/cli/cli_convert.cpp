#include "app/cli/cli_convert.h"

#include "app/cli/cli_progress.h"
#include "core/engine/pane_conversion.h"

namespace qem::cli {
namespace {

// Below this the threads cost more than they save.
constexpr std::size_t kParallelFrom = std::size_t{1} << 20;

}  // namespace

std::string ConvertSourceText(std::string_view source, const LineList& dictionary,
                              const CodePage& codePage, unsigned jobs) {
  ProgressBar bar(StandardErrorIsTerminal());
  ParallelConversionOptions options;
  options.threads = source.size() < kParallelFrom ? 1 : jobs;
  options.progress = [&bar](std::size_t done, std::size_t total) { bar.update(done, total); };
  std::string result;
  ConvertPaneTextParallel(source, dictionary, codePage, result, kMemoCapacity, options);
  return result;
}

}  // namespace qem::cli

#pragma once
// Whole-pane conversions on the fast engine: one thread for the desktop
// program, any number for the batch command. Both give exactly the result of
// the line-by-line reference, the capacity stop included: when the result
// would pass the capacity they throw Error("Text exceeds memo capacity") and
// the result holds the lines before the first line that would pass it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem {

// Told now and then how many bytes of the source text are converted.
using ConversionProgress = std::function<void(std::size_t bytesDone, std::size_t bytesTotal)>;

// Converts on the calling thread and appends to `result` (cleared by the caller).
void ConvertPaneTextFast(std::string_view sourcePaneText, const LineList& dictionary,
                         const CodePage& codePage, std::string& result,
                         std::size_t capacity = kMemoCapacity,
                         const ConversionProgress& progress = {});

struct ParallelConversionOptions {
  unsigned threads = 0;         // converting threads; 0 takes the number of cores
  std::size_t chunkBytes = 0;   // source bytes per piece of work; 0 chooses
  ConversionProgress progress;  // called on the calling thread
};

// Splits the source lines into chunks, converts them on several threads and
// joins the results in order. The output is the same for every thread count.
void ConvertPaneTextParallel(std::string_view sourcePaneText, const LineList& dictionary,
                             const CodePage& codePage, std::string& result,
                             std::size_t capacity = kMemoCapacity,
                             const ParallelConversionOptions& options = {});

}  // namespace qem

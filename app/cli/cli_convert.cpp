#include "app/cli/cli_convert.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "app/cli/cli_file_runs.h"
#include "app/cli/cli_stream_runs.h"

namespace qem::cli {

std::size_t ByteSource::readAt(std::uint64_t, char*, std::size_t) {
  throw std::logic_error("this source cannot be read at offsets");
}

std::size_t RunBytesForTests() {
  const char* value = std::getenv("QEM2TXT_TEST_RUN_BYTES");
  if (value == nullptr) return 0;
  return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

void ConvertStream(ByteSource& input, ByteSink& output, const LineList& dictionary,
                   const CodePage& codePage, const ConversionSettings& settings) {
  // One converting thread gains from a reading thread beside it; with more,
  // that one reader is what limits, so they read the file themselves.
  const unsigned jobs = settings.jobs != 0 ? settings.jobs : std::thread::hardware_concurrency();
  if (input.positionedSize() > 0 && jobs > 1) {
    FileRuns(input, output, dictionary, codePage, settings).run();
  } else {
    StreamRuns(input, output, dictionary, codePage, settings).run();
  }
}

}  // namespace qem::cli

// Saves large dictionaries as the desktop program's exit does, for tests that
// kill it mid-write or run two of it at once.
//
//   reliability_dictionary_writer FILE LINES VARIANT... [--loop] [--start-at NS]
//
// Saves BigDictionary(VARIANT, LINES) to FILE for each VARIANT in turn;
// --loop repeats the sequence until killed; --start-at waits until the
// CLOCK_REALTIME time NS (nanoseconds) before the first save.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "platform/errors.h"
#include "tests/reliability/big_dictionary.h"

namespace {

void WaitUntil(long long startNs) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(startNs / 1000000000);
  at.tv_nsec = static_cast<long>(startNs % 1000000000);
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE LINES VARIANT... [--loop] [--start-at NS]\n", argv[0]);
    return 2;
  }
  const std::string fileName = argv[1];
  const auto lineCount = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  std::vector<qem::LineList> versions;
  bool loop = false;
  long long startNs = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--loop") {
      loop = true;
    } else if (arg == "--start-at" && i + 1 < argc) {
      startNs = std::strtoll(argv[++i], nullptr, 10);
    } else {
      versions.push_back(qem::testing::BigDictionary(std::atoi(argv[i]), lineCount));
    }
  }
  if (startNs != 0) WaitUntil(startNs);
  try {
    do {
      for (const qem::LineList& version : versions) qem::SaveDictionary(version, fileName);
    } while (loop);
  } catch (const qem::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

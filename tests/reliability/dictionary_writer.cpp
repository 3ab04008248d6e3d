// Saves large dictionaries as the desktop program's exit does, for tests that
// kill it mid-write or run two of it at once.
//
//   reliability_dictionary_writer FILE LINES VARIANT... [--loop] [--start-at NS]
//   reliability_dictionary_writer FILE --start-and-close
//
// Saves BigDictionary(VARIANT, LINES) to FILE for each VARIANT in turn;
// --loop repeats the sequence until killed; --start-at waits until the
// CLOCK_REALTIME time NS (nanoseconds) before the first save.
// --start-and-close does what the desktop program's start and exit do to
// FILE when nothing is changed (recovery, load, exit save), and writes what
// recovery reported to standard error, one line each.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictionary.h"
#include "core/dictionary_file.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/recovery_notices.h"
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
  if (argc < 3 || (argc < 4 && std::string_view(argv[2]) != "--start-and-close")) {
    std::fprintf(stderr, "usage: %s FILE LINES VARIANT... [--loop] [--start-at NS]\n", argv[0]);
    return 2;
  }
  const std::string fileName = argv[1];
  if (std::string_view(argv[2]) == "--start-and-close") {
    const auto codePage = qem::MakeCodePage("1252");
    qem::DictionaryFile file(fileName, *codePage);
    qem::LineList list;
    int status = 0;
    try {
      file.load(list);
      file.saveAtExit(list);
    } catch (const qem::Error& error) {
      std::fprintf(stderr, "%s\n", error.what());
      status = 1;
    }
    for (const std::string& notice : qem::TakeRecoveryNotices()) {
      std::fprintf(stderr, "%s\n", notice.c_str());
    }
    return status;
  }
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

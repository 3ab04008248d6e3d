#pragma once
// Hostile input files for every read path: missing, a folder, unreadable,
// empty, every byte value, random bytes, long runs of CR, LF and NUL, one
// line of 100 MB, sizes around a pane's capacity and sparse files larger
// than the machine's memory.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reliability/scratch.h"

namespace qem::testing {

// An input file and what reading it must give. The expectations come from
// the reference model on `bytes()` unless the file cannot be read.
struct ReadInput {
  const char* name;
  bool unprivileged;  // the reader must run without the rights of root
  // Creates the file in `folder` and returns its name.
  std::function<std::string(const ScratchFolder& folder)> create;
  // The bytes the reference model sees; unused when the file cannot be read.
  std::function<std::string()> bytes;
  bool unreadable;       // "Cannot open file %s"
  bool exceedsCapacity;  // a pane cannot take it
};

inline void PrintTo(const ReadInput& input, std::ostream* out) { *out << input.name; }

const std::vector<ReadInput>& ReadInputs();

// Size and fingerprint of a pane's text, to compare large texts cheaply.
std::string PaneDigest(std::string_view text);

}  // namespace qem::testing

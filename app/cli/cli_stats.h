#pragma once
// qem2txt-cli --stats: while the inputs convert, how many replacements each
// entry makes and in how many lines, then a table of them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cli/cli_convert.h"
#include "core/engine/fast_converter.h"
#include "core/replacement_count.h"
#include "core/textlines.h"
#include "platform/codepage.h"

namespace qem::cli {

class ReplacementStats {
 public:
  ReplacementStats(const LineList& dictionary, const CodePage& codePage);
  ~ReplacementStats();

  // A watcher for each converting thread (ConversionSettings::watchers); it
  // adds its counts to these when its thread is done. The lines the engine
  // converts from edits (BlockConverter) are counted from the edits it
  // reports; every other line by a ReplacementCounter.
  std::unique_ptr<RunWatcher> makeWatcher();

  // The table: the entries that replaced something, in dictionary order,
  // then those that never did, then the totals. In the text's code page, or
  // as one JSON object (UTF-8).
  std::string report(bool json) const;

 private:
  class Watcher;
  void add(const std::vector<EntryTally>& tallies, std::uint64_t lines, std::uint64_t changedLines);

  const LineList& dictionary_;
  const CodePage& codePage_;
  const FastDictionary compiled_;
  mutable std::mutex mutex_;
  std::vector<EntryTally> tallies_;
  std::uint64_t lines_ = 0;
  std::uint64_t changedLines_ = 0;
};

}  // namespace qem::cli

/*
 * Tallies, for a dictionary, how many replacements its entries make and in how many lines, and
 * renders the result as a text table or one JSON object. A Watcher gathers counts in vectors of
 * its own without locking, and its destructor merges them into the shared totals under the mutex.
 * What a watcher counted is therefore missing from report() until that watcher is destroyed. The
 * tally vectors are indexed by dictionary position, and the printed entry number is that index
 * plus one.
 */
#include "app/cli/cli_stats.h"

#include <algorithm>

#include "app/cli/cli_json.h"
#include "app/cli/cli_options.h"
#include "platform/errors.h"

namespace qem::cli {

// Counts a converting thread's runs: the lines the engine converted from
// edits by what it reports, the others with a ReplacementCounter. What a run
// gave is added to the thread's counts once the run is done, and to the
// whole run's when the thread ends.
class ReplacementStats::Watcher : public RunWatcher, public ReplacementSink {
 public:
  // Members are initialised in declaration order, so run_ must stay declared before total_ and
  // stamps_, which take their size from it.
  explicit Watcher(ReplacementStats& stats)
      : stats_(stats),
        counter_(stats.compiled_),
        run_(stats.compiled_.entries().size()),
        total_(run_.size()),
        stamps_(run_.size(), 0) {}
  // Hands over total_ alone: the counts of a run that finishRun() did not complete are dropped.
  ~Watcher() override { stats_.add(total_, lines_, changedLines_); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  ReplacementSink* sink() override { return this; }

  // An entry appears here once per replacement, so it may repeat. For entries {3, 3, 5}, entry 3
  // gains two replacements and one line, entry 5 one of each. A line without replacements still
  // counts as a line.
  void replacedInLine(std::span<const std::uint16_t> entries) override {
    ++runLines_;
    if (entries.empty()) return;
    ++runChanged_;
    // A new stamp per line spares clearing stamps_ for it. The first line gets 1, so the initial 0
    // matches no line.
    ++stamp_;
    for (const std::uint16_t entry : entries) {
      ++run_[entry].replacements;
      if (stamps_[entry] != stamp_) {  // the first of this entry in the line
        stamps_[entry] = stamp_;
        ++run_[entry].lines;
      }
    }
  }

  void convertedElsewhere(std::string_view line) override { countAlone(line); }

  // With `reported` false, the counts gathered during the run are thrown away before the whole
  // text is counted again; otherwise its lines could count twice. With it true, run_ and counter_
  // hold different lines of the run, and the sums below join them.
  void finishRun(std::string_view paneText, bool reported) override {
    if (!reported) {
      forgetRun();
      for (const std::string_view line : PaneLines(paneText)) countAlone(line);
    }
    AddTallies(total_, run_);
    AddTallies(total_, counter_.tallies());
    lines_ += runLines_ + counter_.lines();
    changedLines_ += runChanged_ + counter_.changedLines();
    forgetRun();
  }

 private:
  void countAlone(std::string_view line) {
    // What the conversion fails on, the counting does not hold in memory.
    if (line.size() > kLongestLine) ThrowLineTooLong();
    try {
      counter_.count(line, kLongestLine);
    } catch (const Error& failure) {
      // A Capacity failure surfaces as the same error as the length check above; other kinds pass
      // unchanged.
      if (failure.kind() == ErrorKind::Capacity) ThrowLineTooLong();
      throw;
    }
  }

  // Leaves stamps_ and stamp_ alone: the stamp keeps rising from run to run, so an old mark cannot
  // match a later line.
  void forgetRun() {
    std::fill(run_.begin(), run_.end(), EntryTally{});
    runLines_ = runChanged_ = 0;
    counter_.clear();
  }

  ReplacementStats& stats_;
  ReplacementCounter counter_;
  std::vector<EntryTally> run_, total_;
  std::vector<std::uint64_t> stamps_;  // per entry: the last line it was counted in
  std::uint64_t stamp_ = 0;
  std::uint64_t runLines_ = 0, runChanged_ = 0, lines_ = 0, changedLines_ = 0;
};

// The dictionary and code page are held by reference and must outlive this object, as this object
// must outlive its watchers.
ReplacementStats::ReplacementStats(const LineList& dictionary, const CodePage& codePage)
    : dictionary_(dictionary),
      codePage_(codePage),
      compiled_(dictionary, codePage, KeySearch::Automaton),
      tallies_(dictionary.size()) {}

ReplacementStats::~ReplacementStats() = default;

std::unique_ptr<RunWatcher> ReplacementStats::makeWatcher() {
  return std::make_unique<Watcher>(*this);
}

// Runs in a watcher's destructor, possibly on several threads at once, hence the lock.
void ReplacementStats::add(const std::vector<EntryTally>& tallies, std::uint64_t lines,
                           std::uint64_t changedLines) {
  const std::lock_guard<std::mutex> lock(mutex_);
  AddTallies(tallies_, tallies);
  lines_ += lines;
  changedLines_ += changedLines;
}

namespace {

// Text wider than `width` comes back unpadded; the min keeps the unsigned subtraction from
// wrapping. "42" at width 5 gets three spaces.
std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

}  // namespace

std::string ReplacementStats::report(bool json) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<CompiledEntry>& entries = compiled_.entries();
  // Both lists hold indexes in ascending order, which keeps the output in dictionary order.
  std::vector<std::size_t> fired, silent;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].upperKey.empty()) continue;  // no entry: a blank or comment line
    (tallies_[i].replacements != 0 ? fired : silent).push_back(i);
  }
  std::string out;
  if (json) {
    out += '{';
    AppendJsonNumber(out, "lines", lines_);
    out += ',';
    AppendJsonNumber(out, "changed_lines", changedLines_);
    out += ",\"entries\":[";
    for (std::size_t k = 0; k < fired.size(); ++k) {
      const std::size_t i = fired[k];
      out += k == 0 ? "{" : ",{";
      AppendJsonNumber(out, "entry", i + 1);
      out += ',';
      AppendJsonText(out, "written", dictionary_[i], &codePage_);
      out += ',';
      AppendJsonNumber(out, "replacements", tallies_[i].replacements);
      out += ',';
      AppendJsonNumber(out, "lines", tallies_[i].lines);
      out += '}';
    }
    out += "],\"never_fired\":[";
    for (std::size_t k = 0; k < silent.size(); ++k) {
      const std::size_t i = silent[k];
      out += k == 0 ? "{" : ",{";
      AppendJsonNumber(out, "entry", i + 1);
      out += ',';
      AppendJsonText(out, "written", dictionary_[i], &codePage_);
      out += '}';
    }
    out += "]}\n";
    return out;
  }
  const std::string kEntry = "entry", kReplacements = "replacements", kLines = "lines";
  // Sized by the highest possible entry number, so the never-fired list lines up too: 120000
  // entries need 6 columns, one more than the heading.
  std::size_t entryWidth = std::max(kEntry.size(), std::to_string(entries.size()).size());
  std::size_t replacementsWidth = kReplacements.size(), linesWidth = kLines.size();
  for (const std::size_t i : fired) {
    replacementsWidth =
        std::max(replacementsWidth, std::to_string(tallies_[i].replacements).size());
    linesWidth = std::max(linesWidth, std::to_string(tallies_[i].lines).size());
  }
  out += RightAligned(kEntry, entryWidth) + "  " + RightAligned(kReplacements, replacementsWidth) +
         "  " + RightAligned(kLines, linesWidth) + "  written\n";
  for (const std::size_t i : fired) {
    out += RightAligned(std::to_string(i + 1), entryWidth) + "  " +
           RightAligned(std::to_string(tallies_[i].replacements), replacementsWidth) + "  " +
           RightAligned(std::to_string(tallies_[i].lines), linesWidth) + "  " + dictionary_[i] +
           "\n";
  }
  out += "\nnever fired: ";
  out += std::to_string(silent.size());
  out += silent.size() == 1 ? " entry\n" : " entries\n";
  for (const std::size_t i : silent) {
    out += RightAligned(std::to_string(i + 1), entryWidth) + "  " + dictionary_[i] + "\n";
  }
  out += '\n';
  out += std::to_string(lines_);
  out += lines_ == 1 ? " line, " : " lines, ";
  // The total leaves out blank and comment lines: 3 fired and 2 silent among 7 dictionary lines
  // gives "3 of 5 entries fired".
  out += std::to_string(changedLines_) + " changed; " + std::to_string(fired.size()) + " of " +
         std::to_string(fired.size() + silent.size()) + " entries fired\n";
  return out;
}

}  // namespace qem::cli

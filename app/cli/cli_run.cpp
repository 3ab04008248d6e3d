#include "app/cli/cli_run.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "app/cli/cli_check.h"
#include "app/cli/cli_convert.h"
#include "app/cli/cli_explain.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_output.h"
#include "app/cli/cli_overwrite.h"
#include "app/cli/cli_progress.h"
#include "app/cli/cli_signals.h"
#include "app/cli/cli_stats.h"
#include "app/cli/cli_stdio.h"
#include "app/cli/cli_stream_io.h"
#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/dictionary_text.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/program.h"
#include "platform/recovery_notices.h"

namespace qem::cli {
namespace {

std::unique_ptr<CodePage> ChosenCodePage(const CliOptions& options) {
  if (!options.codePage) return UserCodePage();
  // The case rules still follow the user's language (Turkish dotted i).
  return MakeCodePage(*options.codePage, LocaleFromEnvironment().language);
}

// The result of --stats without -o or --output-dir: nowhere.
class DiscardingSink : public ByteSink {
 public:
  void write(std::string_view) override {}
};

// The tests draw the bar at once through QEM2TXT_TEST_PROGRESS_DELAY_MS, so
// that a short run shows what it covers.
std::chrono::milliseconds ProgressDelay() {
  const char* value = std::getenv("QEM2TXT_TEST_PROGRESS_DELAY_MS");
  return std::chrono::milliseconds(value == nullptr ? 1000 : std::strtol(value, nullptr, 10));
}

bool ShowsProgress(const CliOptions& options) {
  return options.progress.value_or(StandardErrorIsTerminal());
}

// The bytes of all inputs, when every one is a file of a known size; else 0,
// and the bar shows the bytes done alone.
std::size_t TotalInputSize(const CliOptions& options) {
  std::size_t total = 0;
  for (const std::string& input : options.inputs) {
    std::error_code failure;
    if (input == kStandardInputName || !std::filesystem::is_regular_file(input, failure)) return 0;
    const std::uintmax_t size = std::filesystem::file_size(input, failure);
    if (failure) return 0;
    total += static_cast<std::size_t>(size);
  }
  return total;
}

ConversionSettings SettingsFor(const CliOptions& options, ProgressTicker* progress) {
  ConversionSettings settings;
  settings.lineBreak = options.lineBreak == LineBreak::Lf ? "\n" : std::string(kLineBreak);
  settings.progress = progress;
  settings.jobs = options.jobs;
  settings.runBytes = RunBytesForTests();
  return settings;
}

// Streams the conversion of `input` to `output` ("": standard output). A
// file is written as the result comes but only replaces the old one once the
// whole result is there: half a file is no result.
void ConvertInput(const std::string& input, const std::string& output, const LineList& dictionary,
                  const CodePage& codePage, const CliOptions& options, ProgressTicker& progress,
                  ReplacementStats* stats) {
  ConversionSettings settings = SettingsFor(options, &progress);
  const std::unique_ptr<ByteSource> source = OpenSource(input);
  if (stats != nullptr) {
    settings.watchers = [stats] { return stats->makeWatcher(); };
    if (output.empty()) {
      DiscardingSink sink;
      return ConvertStream(*source, sink, dictionary, codePage, settings);
    }
  }
  const ResultTarget target =
      TargetNamed(output.empty() ? std::string(kStandardStreamName) : output);
  switch (target.kind) {
    case ResultTarget::Kind::StandardOutput: {
      StandardOutputSink sink;
      return ConvertStream(*source, sink, dictionary, codePage, settings);
    }
    case ResultTarget::Kind::Descriptor: {
      DescriptorSink sink(target.descriptor);
      return ConvertStream(*source, sink, dictionary, codePage, settings);
    }
    case ResultTarget::Kind::File: {
      FileSink sink(target.fileName);
      try {
        ConvertStream(*source, sink, dictionary, codePage, settings);
      } catch (...) {
        // The old file back first; should that fail, its message says where
        // the old content went, which matters more than the conversion's.
        sink.abandon();
        throw;
      }
      return sink.commit();
    }
  }
}

// Creates the output folder and its missing parents, as mkdir -p does.
std::optional<std::string> CreateOutputFolder(const std::string& folder) {
  std::error_code failure;
  // With the error_code argument a refusal by the file system comes back as a value instead of an
  // exception; a folder that already exists is no failure.
  std::filesystem::create_directories(folder, failure);
  if (failure) return OutputFolderFailure(folder, failure.message());
  return std::nullopt;
}

int CheckDictionary(const std::string& dictionaryFile, const LineList& dictionary,
                    const std::string& fileBytes, const CodePage& codePage) {
  bool clean = false;
  WriteStandardOutput(
      DictionaryCheckReport(dictionaryFile, dictionary, fileBytes, codePage, clean));
  // The findings go to standard output and the verdict into the exit status, so a script can test
  // the dictionary without parsing the report.
  return clean ? kExitSuccess : kExitFailure;
}

void Report(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << "\n" << std::flush;
}

// Mends what a save of the dictionary cut short left (the desktop program's
// exit save killed mid-write), as the desktop program does at its start, and
// says each thing recovery did or kept. Returns where the old content is
// kept when recovery had to leave the file as it found it: it may then be
// cut short, and a conversion with it would look like a good one.
std::optional<std::string> RecoverDictionary(const std::string& dictionaryFile, std::ostream& err) {
  std::optional<std::string> inDoubt;
  const auto tell = [&] {
    for (const RecoveryNotice& notice : TakeRecoveryOutcomes()) {
      Report(err, notice.text);
      if (!notice.keptCopy.empty() && !inDoubt) inDoubt = notice.keptCopy;
    }
  };
  try {
    RestoreAbandonedSave(dictionaryFile);
  } catch (...) {
    tell();
    throw;
  }
  tell();
  return inDoubt;
}

// The dictionary's lines and, for --check, all its bytes (what follows a NUL
// too). "-" reads them from standard input. Returns why the lines do not hold
// the file whole, "" when they do (WhyLinesCannotHold).
std::string ReadDictionary(const std::string& dictionaryFile, bool check, LineList& dictionary,
                           std::string& bytes) {
  if (dictionaryFile == kStandardStreamName) {
    bytes = ReadStandardInput(std::string::npos, false);
    dictionary = SplitIntoLines(std::string_view(bytes).substr(0, bytes.find('\0')));
    return WhyLinesCannotHold(bytes);
  }
  const std::string read = ReadLineFileBytes(dictionaryFile);
  dictionary = SplitIntoLines(read);
  if (check) bytes = ReadWholeFile(dictionaryFile);
  return WhyLinesCannotHold(read);
}

int ExplainInputs(const CliOptions& options, const LineList& dictionary, const CodePage& codePage,
                  std::ostream& err) {
  ExplainSettings settings;
  settings.all = options.explainAll;
  settings.json = options.json;
  if (options.lines) settings.lines = ParseLineRange(*options.lines);
  settings.grep = options.grep;
  Explainer explainer(dictionary, codePage, settings);
  int status = kExitSuccess;
  for (const std::string& input : options.inputs) {
    try {
      explainer.explain(input);
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, input, ""));
      status = kExitFailure;
      if (!options.keepGoing) break;
    }
  }
  return status;
}

// Ends a batch of results: the ones waiting go into place; a rename that
// fails is said as a failed save of that result.
bool FinishBatch(std::ostream& err) {
  bool whole = true;
  for (const Error& failure : FlushBatchOfSaves()) {
    Report(err, failure.reason().empty() ? failure.what()
                                         : std::string(failure.what()) + ": " + failure.reason());
    whole = false;
  }
  return whole;
}

// What recovery did or kept while a file was saved, one line each.
void ReportRecovery(std::ostream& err) {
  for (const std::string& notice : TakeRecoveryNotices()) Report(err, notice);
}

}  // namespace

int RunCli(const CliOptions& options, std::ostream& err) {
  // The program's own folder is looked up only when no dictionary is named.
  const std::string dictionaryFile = options.dictionary
                                         ? *options.dictionary
                                         : DictionaryFileToRead(DictionaryPlacesOfThisProgram());
  if (const auto refusal = ResultOverReadFile(options, dictionaryFile)) {
    return ReportUsageError(err, *refusal);
  }
  if (const auto refusal = ResultsThatAreOneFile(options)) return ReportUsageError(err, *refusal);
  std::unique_ptr<CodePage> codePage;
  LineList dictionary;
  std::string dictionaryBytes;  // for --check, which finds what reading leaves out
  try {
    codePage = ChosenCodePage(options);
  } catch (const std::exception& failure) {
    Report(err, "cannot use the code page: " + std::string(failure.what()));
    return kExitFailure;
  }
  std::string why;  // why the lines do not hold the file whole
  try {
    if (dictionaryFile != kStandardStreamName) {
      if (const auto kept = RecoverDictionary(dictionaryFile, err)) {
        Report(err, DictionaryInDoubtFailure(dictionaryFile, *kept));
        return options.check ? kExitCheckUnreadable : kExitFailure;
      }
    }
    why = ReadDictionary(dictionaryFile, options.check, dictionary, dictionaryBytes);
  } catch (const std::exception& failure) {
    Report(err, DictionaryFailure(failure, dictionaryFile));
    return options.check ? kExitCheckUnreadable : kExitFailure;
  }
  // A conversion with part of the dictionary, or one read from UTF-16 text,
  // would look like a good one. The check lists what reading leaves out.
  if (!why.empty() && !options.check) {
    Report(err, DictionaryNotTextMessage(dictionaryFile, why));
    return kExitFailure;
  }
  if (options.check) {
    try {
      return CheckDictionary(dictionaryFile, dictionary, dictionaryBytes, *codePage);
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, std::string(kStandardInputName), ""));
      return kExitFailure;
    }
  }
  if (options.explain) return ExplainInputs(options, dictionary, *codePage, err);
  if (options.outputDir) {
    if (const auto failure = CreateOutputFolder(*options.outputDir)) {
      Report(err, *failure);
      return kExitFailure;
    }
  }
  std::unique_ptr<ReplacementStats> stats;
  if (options.stats) stats = std::make_unique<ReplacementStats>(dictionary, *codePage);
  int status = kExitSuccess;
  // One bar for the whole run, from its start: three inputs of most of a
  // second each are a run of more than a second.
  ProgressTicker progress(ShowsProgress(options), TotalInputSize(options), ProgressDelay());
  // Many results into a folder are made durable together at the end, not
  // each with flushes of its own.
  if (options.outputDir) BeginBatchOfSaves();
  for (const std::string& input : options.inputs) {
    const std::string output = OutputNameFor(options, input);
    try {
      ConvertInput(input, output, dictionary, *codePage, options, progress, stats.get());
      ReportRecovery(err);
    } catch (const std::exception& failure) {
      progress.clear();
      ReportRecovery(err);
      // A signal came while the result was written in place: the save was
      // abandoned, and the command ends by that signal.
      if (NotedSignal() != 0) {
        Report(err, StoppedBySignalMessage(NotedSignal(), output));
        FinishBatch(err);
        EndByNotedSignal();
      }
      Report(err, ConversionFailure(failure, input, output));
      status = kExitFailure;
      if (!options.keepGoing) break;
    }
    if (NotedSignal() != 0) {
      FinishBatch(err);
      EndByNotedSignal();
    }
  }
  if (!FinishBatch(err)) status = kExitFailure;
  if (NotedSignal() != 0) EndByNotedSignal();
  if (stats) {
    // Also after a failure: the counts of what was converted before it.
    try {
      WriteStandardOutput(stats->report(options.json));
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, std::string(kStandardInputName), ""));
      return kExitFailure;
    }
  }
  return status;
}

}  // namespace qem::cli

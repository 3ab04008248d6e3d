#include "app/cli/cli_run.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "app/cli/cli_check.h"
#include "app/cli/cli_convert.h"
#include "app/cli/cli_messages.h"
#include "app/cli/cli_output.h"
#include "app/cli/cli_overwrite.h"
#include "app/cli/cli_stdio.h"
#include "app/cli/cli_stream_io.h"
#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/program.h"

namespace qem::cli {
namespace {

std::unique_ptr<CodePage> ChosenCodePage(const CliOptions& options) {
  if (!options.codePage) return UserCodePage();
  // The case rules still follow the user's language (Turkish dotted i).
  return MakeCodePage(*options.codePage, LocaleFromEnvironment().language);
}

ConversionSettings SettingsFor(const CliOptions& options) {
  ConversionSettings settings;
  settings.lineBreak = options.lineBreak == LineBreak::Lf ? "\n" : std::string(kLineBreak);
  settings.progress = !options.progress   ? ProgressMode::Auto
                      : *options.progress ? ProgressMode::On
                                          : ProgressMode::Off;
  settings.jobs = options.jobs;
  settings.runBytes = RunBytesForTests();
  return settings;
}

// Streams the conversion of `input` to `output` ("": standard output). A
// file is written as the result comes but only replaces the old one once the
// whole result is there: half a file is no result.
void ConvertInput(const std::string& input, const std::string& output, const LineList& dictionary,
                  const CodePage& codePage, const CliOptions& options) {
  const ConversionSettings settings = SettingsFor(options);
  const std::unique_ptr<ByteSource> source = OpenSource(input);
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
  std::filesystem::create_directories(folder, failure);
  if (failure) return OutputFolderFailure(folder, failure.message());
  return std::nullopt;
}

int CheckDictionary(const std::string& dictionaryFile, const LineList& dictionary,
                    const std::string& fileBytes, const CodePage& codePage) {
  bool clean = false;
  WriteStandardOutput(
      DictionaryCheckReport(dictionaryFile, dictionary, fileBytes, codePage, clean));
  return clean ? kExitSuccess : kExitFailure;
}

void Report(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << "\n" << std::flush;
}

}  // namespace

int RunCli(const CliOptions& options, std::ostream& err) {
  // The program's own folder is looked up only when no dictionary is named.
  const std::string dictionaryFile =
      options.dictionary ? *options.dictionary : DefaultDictionaryFileName();
  if (const auto refusal = ResultOverReadFile(options, dictionaryFile)) {
    return ReportUsageError(err, *refusal);
  }
  std::unique_ptr<CodePage> codePage;
  LineList dictionary;
  std::string dictionaryBytes;  // for --check, which finds what reading leaves out
  try {
    codePage = ChosenCodePage(options);
  } catch (const std::exception& failure) {
    Report(err, "cannot use the code page: " + std::string(failure.what()));
    return kExitFailure;
  }
  try {
    LoadDictionary(dictionary, dictionaryFile);
    if (options.check) dictionaryBytes = ReadWholeFile(dictionaryFile);
  } catch (const std::exception& failure) {
    Report(err, DictionaryFailure(failure, dictionaryFile));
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
  if (options.outputDir) {
    if (const auto failure = CreateOutputFolder(*options.outputDir)) {
      Report(err, *failure);
      return kExitFailure;
    }
  }
  int status = kExitSuccess;
  for (const std::string& input : options.inputs) {
    const std::string output = OutputNameFor(options, input);
    try {
      ConvertInput(input, output, dictionary, *codePage, options);
    } catch (const std::exception& failure) {
      Report(err, ConversionFailure(failure, input, output));
      status = kExitFailure;
      if (!options.keepGoing) break;
    }
  }
  return status;
}

}  // namespace qem::cli

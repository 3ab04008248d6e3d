/*
 * Builds the one line shown for a caught exception. The failed step is first read from the
 * exception's text; it picks the verb and, for a conversion, whether the input or the output is
 * named. The reason comes last and is left out, with its colon, when there is none.
 */
#include "app/cli/cli_messages.h"

#include <new>
#include <string_view>

#include "app/cli/cli_options.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

enum class Step { Open, Create, Read, Write, Convert };

// The step a failure of the platform or the core happened in, told by its
// message.
Step StepOf(const std::exception& failure) {
  // Steps are told apart by wording alone. With an empty name the two helpers give just the words
  // to look for at the start, so this relies on the file name coming last in their messages.
  const std::string_view message = failure.what();
  if (message.starts_with(CannotOpenFileMessage(""))) return Step::Open;
  if (message.starts_with(CannotCreateFileMessage(""))) return Step::Create;
  if (message == kStreamReadError) return Step::Read;
  if (message == kStreamWriteError) return Step::Write;
  return Step::Convert;
}

std::string ReasonOf(const std::exception& failure) {
  // An exception of neither type gives an empty reason, which WithReason drops.
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return "out of memory";
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->reason();
  return {};
}

// The message itself, when it says more than the step: "text exceeds memo
// capacity". Lower case, as every other part of the line.
std::string OwnWords(const std::exception& failure) {
  std::string words = failure.what();
  // Only ASCII capitals change, whatever the locale: 'T' (84) plus 32 is 't' (116).
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] += 'a' - 'A';
  return words;
}

std::string_view Verb(Step step) {
  switch (step) {
    case Step::Open:
      return "cannot open ";
    case Step::Create:
      return "cannot create ";
    case Step::Read:
      return "cannot read ";
    case Step::Write:
      return "cannot write ";
    case Step::Convert:
      break;
  }
  return "cannot convert ";
}

std::string InputName(const std::string& input) {
  return input == kStandardInputName ? "standard input" : "input " + input;
}

std::string OutputName(const std::string& output) {
  return output.empty() ? "standard output" : "output " + output;
}

std::string WithReason(std::string line, const std::string& reason) {
  if (!reason.empty()) line += ": " + reason;
  return line;
}

}  // namespace

std::string DictionaryFailure(const std::exception& failure, const std::string& dictionary) {
  const Step step = StepOf(failure);
  if (step != Step::Convert) {
    return WithReason(std::string(Verb(step)) + "dictionary " + dictionary, ReasonOf(failure));
  }
  // The what() of bad_alloc differs between standard libraries, so fixed words replace it.
  const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
  return "cannot load dictionary " + dictionary + ": " +
         (outOfMemory ? ReasonOf(failure) : OwnWords(failure));
}

std::string ConversionFailure(const std::exception& failure, const std::string& input,
                              const std::string& output) {
  const Step step = StepOf(failure);
  // For output "out.txt", a failed write gives "cannot write output out.txt", while a failed read
  // names the input instead.
  const bool onOutput = step == Step::Create || step == Step::Write;
  std::string line = std::string(Verb(step)) + (onOutput ? OutputName(output) : InputName(input));
  // Running out of memory skips this, so the line ends in a single "out of memory", added by
  // ReasonOf.
  if (step == Step::Convert && dynamic_cast<const std::bad_alloc*>(&failure) == nullptr) {
    line += ": " + OwnWords(failure);
  }
  return WithReason(line, ReasonOf(failure));
}

std::string OutputFolderFailure(const std::string& folder, const std::string& reason) {
  return WithReason("cannot create output folder " + folder, reason);
}

}  // namespace qem::cli

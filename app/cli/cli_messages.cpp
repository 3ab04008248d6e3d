#include "app/cli/cli_messages.h"

#include <string_view>

#include "app/cli/cli_options.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// What the line says failed, and on which file: opening and reading are the
// input's (or the dictionary's), creating and writing the output's.
struct Step {
  std::string_view verb;
  bool onOutput = false;
  bool ownWords = false;  // the message says more than the verb: it follows
};

Step StepOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Open:
      return {"cannot open "};
    case ErrorKind::Read:
      return {"cannot read "};
    case ErrorKind::Create:
      return {"cannot create ", true};
    case ErrorKind::Write:
      return {"cannot write ", true};
    case ErrorKind::Restore:  // a failed write whose old file could not come back
      return {"cannot write ", true, true};
    case ErrorKind::OutOfMemory:
      return {"cannot convert "};
    default:
      break;
  }
  return {"cannot convert ", false, true};
}

std::string ReasonOf(const std::exception& failure) {
  if (KindOf(failure) == ErrorKind::OutOfMemory) return "out of memory";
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
  const ErrorKind kind = KindOf(failure);
  if (kind == ErrorKind::Open || kind == ErrorKind::Read) {
    return WithReason(std::string(StepOf(kind).verb) + "dictionary " + dictionary,
                      ReasonOf(failure));
  }
  const bool outOfMemory = kind == ErrorKind::OutOfMemory;
  return WithReason("cannot load dictionary " + dictionary + ": " +
                        (outOfMemory ? ReasonOf(failure) : OwnWords(failure)),
                    outOfMemory ? std::string() : ReasonOf(failure));
}

std::string DictionaryInDoubtFailure(const std::string& dictionary, const std::string& keptCopy) {
  return "cannot load dictionary " + dictionary +
         ": it may hold a save that was cut short; its old content is kept in " + keptCopy;
}

std::string ConversionFailure(const std::exception& failure, const std::string& input,
                              const std::string& output) {
  const Step step = StepOf(KindOf(failure));
  std::string line =
      std::string(step.verb) + (step.onOutput ? OutputName(output) : InputName(input));
  if (step.ownWords) line += ": " + OwnWords(failure);
  return WithReason(line, ReasonOf(failure));
}

std::string OutputFolderFailure(const std::string& folder, const std::string& reason) {
  return WithReason("cannot create output folder " + folder, reason);
}

}  // namespace qem::cli

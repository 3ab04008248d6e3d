// The batch command's failure lines, told by the kind of the failure and
// never by the look of its message.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "app/cli/cli_messages.h"
#include "platform/errors.h"

namespace qem::cli {
namespace {

// Hands errors built by hand to ConversionFailure and DictionaryFailure and compares the whole
// line each returns; no process is started and no file is touched. The kind of an Error picks the
// step and the file to name, and the system's reason, where there is one, follows a colon. Kinds
// with a step of their own lose their message, while the rest keep it after a general step.
// Exceptions without a kind go through the same two functions and take the general step too.
TEST(ConversionFailure, NamesTheStepOfTheKindAndTheFileOfItsRole) {
  struct Case {
    Error error;
    const char* line;
  };
  // Open and Read must name in.qem, Create and Write out.txt. In the last row the message speaks
  // of writing, yet the kind Open gives "cannot open input in.qem", with no colon because no
  // reason was passed.
  const Case cases[] = {
      {Error(ErrorKind::Open, CannotOpenFileMessage("in.qem"), "No such file or directory"),
       "cannot open input in.qem: No such file or directory"},
      {Error(ErrorKind::Read, kStreamReadError, "Input/output error"),
       "cannot read input in.qem: Input/output error"},
      {Error(ErrorKind::Create, CannotCreateFileMessage("out.txt"), "Permission denied"),
       "cannot create output out.txt: Permission denied"},
      {Error(ErrorKind::Write, kStreamWriteError, "No space left on device"),
       "cannot write output out.txt: No space left on device"},
      // The old content's whereabouts matter most: the message says them.
      {Error(ErrorKind::Restore, CannotRestoreFileMessage("out.txt", "out.txt.old"),
             "Read-only file system"),
       "cannot write output out.txt: cannot restore file out.txt, its old content is in "
       "out.txt.old: Read-only file system"},
      {Error(ErrorKind::Capacity, kTextExceedsMemoCapacity),
       "cannot convert input in.qem: text exceeds memo capacity"},
      {Error(ErrorKind::LineTooLong, "a line is longer than 64 MiB"),
       "cannot convert input in.qem: a line is longer than 64 MiB"},
      // Messages that look like another kind's are still their own kind's.
      {Error(ErrorKind::Capacity, CannotOpenFileMessage("x")),
       "cannot convert input in.qem: cannot open file x"},
      {Error(ErrorKind::Open, "Stream write error"), "cannot open input in.qem"},
  };
  for (const Case& c : cases) {
    // The message is printed on a mismatch to show which row failed.
    EXPECT_EQ(ConversionFailure(c.error, "in.qem", "out.txt"), c.line) << c.error.what();
  }
}

TEST(ConversionFailure, StandardStreamsAndFailuresNotOurs) {
  // The name "-" must come out as "standard input", and an empty output name as "standard output".
  const Error write(ErrorKind::Write, kStreamWriteError, "Broken pipe");
  EXPECT_EQ(ConversionFailure(write, "-", ""), "cannot write standard output: Broken pipe");
  const Error read(ErrorKind::Read, kStreamReadError);
  EXPECT_EQ(ConversionFailure(read, "-", ""), "cannot read standard input");
  // The text of bad_alloc's what() differs between libraries, so fixed words are expected. The
  // runtime_error keeps its text with the first letter lowered.
  EXPECT_EQ(ConversionFailure(std::bad_alloc(), "-", ""),
            "cannot convert standard input: out of memory");
  // A message of ours thrown as a foreign exception is no write failure.
  EXPECT_EQ(ConversionFailure(std::runtime_error("Stream write error"), "a", "b"),
            "cannot convert input a: stream write error");
}

TEST(DictionaryFailure, OpenAndReadNameTheDictionaryAndTheRestAreItsLoad) {
  struct Case {
    Error error;
    const char* line;
  };
  const Case cases[] = {
      {Error(ErrorKind::Open, CannotOpenFileMessage("dic.txt"), "Is a directory"),
       "cannot open dictionary dic.txt: Is a directory"},
      {Error(ErrorKind::Read, kStreamReadError, "Input/output error"),
       "cannot read dictionary dic.txt: Input/output error"},
      {Error(ErrorKind::Capacity, kTextExceedsMemoCapacity),
       "cannot load dictionary dic.txt: text exceeds memo capacity"},
  };
  for (const Case& c : cases) EXPECT_EQ(DictionaryFailure(c.error, "dic.txt"), c.line);
  // No kind here either, so running out of memory counts as a failed load.
  EXPECT_EQ(DictionaryFailure(std::bad_alloc(), "dic.txt"),
            "cannot load dictionary dic.txt: out of memory");
}

}  // namespace
}  // namespace qem::cli

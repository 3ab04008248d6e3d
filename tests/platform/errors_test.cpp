// Message texts and the full stop of the error box.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/errors.h"

namespace qem {
namespace {

// Checks the texts a user sees when something fails. The message functions put the file name in
// unchanged, Error carries that message together with a separate system reason, and ErrorBoxText
// adds the closing full stop at display time, so what() stays without it.
TEST(Messages, NameExactlyAsPassed) {
  EXPECT_EQ(CannotOpenFileMessage("C:\\dir\\dic.txt"), "Cannot open file C:\\dir\\dic.txt");
  EXPECT_EQ(CannotCreateFileMessage("out.txt"), "Cannot create file out.txt");
}

TEST(Error, MessageStaysWhatTheWindowShowsAndTheKindAndReasonRideAlong) {
  const Error plain(ErrorKind::Read, kStreamReadError);
  EXPECT_STREQ(plain.what(), "Stream read error");
  EXPECT_EQ(plain.reason(), "");
  EXPECT_EQ(plain.kind(), ErrorKind::Read);
  const Error withReason(ErrorKind::Open, CannotOpenFileMessage("dic.txt"), "Permission denied");
  EXPECT_STREQ(withReason.what(), "Cannot open file dic.txt");
  EXPECT_EQ(withReason.reason(), "Permission denied");
  const Error copy = withReason;
  EXPECT_EQ(copy.reason(), "Permission denied");
  EXPECT_EQ(copy.kind(), ErrorKind::Open);
}

// Each thrower gives its kind with its exact text, whatever the message
// looks like: a file named like another message is still an open failure.
TEST(Error, ThrowersGiveTheirKindAndText) {
  struct Case {
    void (*action)();
    ErrorKind kind;
    const char* message;
  };
  const Case cases[] = {
      {[] { ThrowCannotOpenFile("Stream read error"); }, ErrorKind::Open,
       "Cannot open file Stream read error"},
      {[] { ThrowCannotCreateFile("Cannot open file x"); }, ErrorKind::Create,
       "Cannot create file Cannot open file x"},
      {[] { ThrowStreamReadError(); }, ErrorKind::Read, "Stream read error"},
      {[] { ThrowStreamWriteError(); }, ErrorKind::Write, "Stream write error"},
      {[] { ThrowTextExceedsCapacity(); }, ErrorKind::Capacity, "Text exceeds memo capacity"},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << c.message << ": nothing thrown";
    } catch (const Error& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.message;
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(KindOf, TellsOurErrorsOutOfMemoryAndTheRest) {
  EXPECT_EQ(KindOf(Error(ErrorKind::Capacity, kTextExceedsMemoCapacity)), ErrorKind::Capacity);
  EXPECT_EQ(KindOf(std::bad_alloc()), ErrorKind::OutOfMemory);
  // A message of ours in a foreign exception is no failure of ours.
  EXPECT_EQ(KindOf(std::runtime_error(std::string(kStreamWriteError))), ErrorKind::Other);
}

TEST(ErrorBoxText, FullStopAfterBytesAboveFullStop) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // The last byte decides: above 2E, the full stop, one is added. E9 must therefore compare as
  // unsigned, since as a signed char it would be negative and fall below. An empty message has no
  // last byte and stays empty.
  const Case cases[] = {
      {"Stream write error", "Stream write error."},
      {"Cannot open file missing.qem", "Cannot open file missing.qem."},
      {"Cannot open file a.", "Cannot open file a."},  // '.' itself: no second one
      {"Cannot open file a-", "Cannot open file a-"},  // '-' is below '.'
      {"Cannot open file a ", "Cannot open file a "},
      {"Cannot open file dir/", "Cannot open file dir/."},  // '/' is above '.'
      {"ends in \xE9", "ends in \xE9."},                    // high bytes are above '.'
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace qem

// Message texts and the full stop of the error box.

#include <gtest/gtest.h>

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

TEST(Error, MessageStaysWhatTheWindowShowsAndTheReasonRidesAlong) {
  const Error plain("Stream read error");
  EXPECT_STREQ(plain.what(), "Stream read error");
  EXPECT_EQ(plain.reason(), "");
  const Error withReason(CannotOpenFileMessage("dic.txt"), "Permission denied");
  EXPECT_STREQ(withReason.what(), "Cannot open file dic.txt");
  EXPECT_EQ(withReason.reason(), "Permission denied");
  const Error copy = withReason;
  EXPECT_EQ(copy.reason(), "Permission denied");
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

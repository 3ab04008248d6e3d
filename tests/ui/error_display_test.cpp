/*
 * Checks that RunHandler turns whatever a handler throws into one displayed text and a false
 * result, and that a handler which completes gives true and shows nothing. The fake display
 * collects the texts, so a failure shown twice or not at all is caught by the count.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "fakes.h"
#include "platform/errors.h"
#include "ui/error_display.h"

namespace qem {
namespace {

using testing::FakeErrorDisplay;

TEST(RunHandler, ACompletedHandlerShowsNothing) {
  FakeErrorDisplay display;
  int runs = 0;
  EXPECT_TRUE(RunHandler(display, [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(display.texts.empty());
}

// A full stop is added when the last character sorts above "." in ASCII. The digit "1" (0x31) is
// above "." (0x2E) and gets one; "!" (0x21) is below and does not, nor does "." itself. An empty
// message is still shown, as an empty text.
TEST(RunHandler, ShowsEveryFailureWithTheFullStopRule) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* shown;
  };
  const Case cases[] = {
      {"error", [] { throw Error(CannotOpenFileMessage("/tmp/x.qem")); },
       "Cannot open file /tmp/x.qem."},
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"standard", [] { throw std::runtime_error("Stream write error"); }, "Stream write error."},
      {"ends with a full stop", [] { throw Error("Done."); }, "Done."},
      {"ends below the full stop", [] { throw Error("Why!"); }, "Why!"},
      {"ends with a digit", [] { throw Error("Cannot open file 1"); }, "Cannot open file 1."},
      {"empty message", [] { throw Error(""); }, ""},
      {"not a standard exception", [] { throw 42; }, "Unknown error."},
  };
  for (const auto& c : cases) {
    FakeErrorDisplay display;
    EXPECT_FALSE(RunHandler(display, c.handler)) << c.name;
    ASSERT_EQ(display.texts.size(), 1u) << c.name;
    EXPECT_EQ(display.texts[0], c.shown) << c.name;
  }
}

TEST(RunHandler, AbandonsTheHandlerAtTheFailure) {
  FakeErrorDisplay display;
  bool reachedAfterFailure = false;
  // The result is ignored here; what matters is that the exception ends the handler and does not
  // leave RunHandler.
  RunHandler(display, [&] {
    throw Error("stop");
    reachedAfterFailure = true;  // never reached
  });
  EXPECT_FALSE(reachedAfterFailure);
  EXPECT_EQ(display.texts, std::vector<std::string>{"stop."});
}

}  // namespace
}  // namespace qem

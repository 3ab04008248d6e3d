#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "fakes.h"
#include "platform/errors.h"
#include "ui/error_display.h"
#include "ui/quit_aware_display.h"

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

TEST(RunHandler, ShowsEveryFailureWithTheFullStopRule) {
  struct Case {
    const char* name;
    std::function<void()> handler;
    const char* shown;
  };
  const Case cases[] = {
      {"error", [] { throw Error(ErrorKind::Open, CannotOpenFileMessage("/tmp/x.qem")); },
       "Cannot open file /tmp/x.qem."},
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"standard", [] { throw std::runtime_error("Stream write error"); }, "Stream write error."},
      {"ends with a full stop", [] { throw Error(ErrorKind::Other, "Done."); }, "Done."},
      {"ends below the full stop", [] { throw Error(ErrorKind::Other, "Why!"); }, "Why!"},
      {"ends with a digit", [] { throw Error(ErrorKind::Other, "Cannot open file 1"); },
       "Cannot open file 1."},
      {"empty message", [] { throw Error(ErrorKind::Other, ""); }, ""},
      {"not a standard exception", [] { throw 42; }, "Unknown error."},
  };
  for (const auto& c : cases) {
    FakeErrorDisplay display;
    EXPECT_FALSE(RunHandler(display, c.handler)) << c.name;
    ASSERT_EQ(display.texts.size(), 1u) << c.name;
    EXPECT_EQ(display.texts[0], c.shown) << c.name;
  }
}

// The name in an open or create failure is shown as the file system's, so
// the kind (not the look of the message) says where it is.
TEST(RunHandler, TellsTheWindowWhereTheFileNameIs) {
  struct Case {
    Error error;
    const char* name;  // "" when the text names no file
  };
  const Case cases[] = {
      {Error(ErrorKind::Open, CannotOpenFileMessage("/tmp/a b.qem")), "/tmp/a b.qem"},
      {Error(ErrorKind::Create, CannotCreateFileMessage("out.txt")), "out.txt"},
      {Error(ErrorKind::Create, CannotCreateFileMessage("")), ""},
      {Error(ErrorKind::Other, "Cannot open file 1"), ""},
      {Error(ErrorKind::Write, kStreamWriteError), ""},
  };
  for (const Case& c : cases) {
    FakeErrorDisplay display;
    RunHandler(display, [&] { throw c.error; });
    ASSERT_EQ(display.texts.size(), 1u) << c.error.what();
    EXPECT_EQ(display.texts[0], ErrorBoxText(c.error.what()));
    EXPECT_EQ(display.names, std::string(c.name).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.name})
        << c.error.what();
  }
}

TEST(RunHandler, AbandonsTheHandlerAtTheFailure) {
  FakeErrorDisplay display;
  bool reachedAfterFailure = false;
  RunHandler(display, [&] {
    throw Error(ErrorKind::Other, "stop");
    reachedAfterFailure = true;  // never reached
  });
  EXPECT_FALSE(reachedAfterFailure);
  EXPECT_EQ(display.texts, std::vector<std::string>{"stop."});
}

// Until a quit request the box shows every message; from it on, standard
// error does, one line each with the program's name, and the box no more.
TEST(QuitAwareErrorDisplay, SendsMessagesToStandardErrorOnceAQuitIsRequested) {
  FakeErrorDisplay box;
  QuitAwareErrorDisplay display(box, "qem2txt");
  ::testing::internal::CaptureStderr();
  RunHandler(display, [] { throw Error(ErrorKind::Open, CannotOpenFileMessage("/q/dic.txt")); });
  EXPECT_FALSE(display.unattended());
  display.quitRequested();
  RunHandler(display, [] { throw Error(ErrorKind::Open, CannotOpenFileMessage("/q/dic.txt")); });
  RunHandler(display, [] { throw Error(ErrorKind::Other, "second"); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "qem2txt: Cannot open file /q/dic.txt.\nqem2txt: second.\n");
  EXPECT_EQ(box.texts, std::vector<std::string>{"Cannot open file /q/dic.txt."});
}

}  // namespace
}  // namespace qem

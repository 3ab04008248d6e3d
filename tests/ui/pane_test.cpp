/*
 * Checks the order in which TextPane::setText treats a text: cut at the first NUL, then measure
 * against kMemoCapacity, then hand it to the widget.
 */
#include <gtest/gtest.h>

#include "core/textlines.h"
#include "fakes.h"
#include "platform/errors.h"

namespace qem {
namespace {

using testing::FakePane;

TEST(TextPane, HoldsTheTextOnlyUpToItsFirstNul) {
  FakePane pane;
  // The length is given because a plain literal would already end at the NUL and the test would
  // prove nothing.
  pane.setText(std::string("ab\r\ncd\0ef", 9));
  EXPECT_EQ(pane.text(), "ab\r\ncd");
}

TEST(TextPane, TakesExactlyTheCapacity) {
  FakePane pane;
  pane.setText(std::string(kMemoCapacity, 'a'));
  EXPECT_EQ(pane.text().size(), kMemoCapacity);
}

TEST(TextPane, RefusesTextOverTheCapacityAndKeepsItsOwn) {
  FakePane pane;
  pane.setText("kept\r\n");
  try {
    pane.setText(std::string(kMemoCapacity + 1, 'a'));
    FAIL() << "no failure";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
  }
  EXPECT_EQ(pane.text(), "kept\r\n");
  // Still 1, from the first text: the long one was refused before reaching the widget.
  EXPECT_EQ(pane.replaceCount, 1);
}

TEST(TextPane, ANulPastTheCapacityStillCutsTheTextFirst) {
  FakePane pane;
  std::string bytes(kMemoCapacity + 10, 'a');
  // The cut leaves five bytes, well within the capacity, so a text that was ten bytes too long is
  // accepted.
  bytes[5] = '\0';
  pane.setText(bytes);
  EXPECT_EQ(pane.text(), "aaaaa");
}

}  // namespace
}  // namespace qem

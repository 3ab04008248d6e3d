#include "ui/splitter_rule.h"

#include <gtest/gtest.h>

namespace qem {
namespace {

TEST(SplitterRule, KeepsThirtyPixelsAndClosesNarrowPanes) {
  struct {
    int requested, maxWidth, expected;
  } cases[] = {
      {425, 841, 425},  // as designed
      {900, 841, 841},  // Memo2 keeps 30 pixels
      {31, 841, 31},   {30, 841, 0}, {5, 841, 0},
      {0, 841, 0},     {20, 10, 0},  // a window too narrow for both: Memo1 closes
      {40, -10, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SnappedMemo1Width(c.requested, c.maxWidth), c.expected)
        << c.requested << " within " << c.maxWidth;
  }
}

}  // namespace
}  // namespace qem

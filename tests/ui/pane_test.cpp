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

// The capacity a desktop pane has: at least 1 GiB where pointers have 64
// bits, 256 MiB in a 32-bit process; exactly that much is taken, one byte
// more refused. The pane keeps only the length, also of pieces, so the test
// holds the text once.
class LengthPane : public TextPane {
 public:
  std::string text() const override { return std::string(length, 'a'); }
  std::string selectedText() const override { return {}; }
  std::size_t length = 0;

 protected:
  void replaceText(std::string_view bytes) override { length = bytes.size(); }
  void startPieces(std::size_t) override { length = 0; }
  void appendPiece(std::string_view bytes) override { length += bytes.size(); }
  void finishPieces() override {}
};

TEST(TextPane, HoldsWhatThePlatformCanAtTheRealCapacity) {
  static_assert(sizeof(void*) < 8 || kPaneCapacity >= (std::size_t{1} << 30));
  static_assert(kPaneCapacity >= (std::size_t{256} << 20));
  LengthPane pane;
  EXPECT_EQ(pane.capacity(), kPaneCapacity);
  std::string bytes(kPaneCapacity + 1, 'a');
  try {
    pane.setText(bytes);
    FAIL() << "no failure";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Capacity);
  }
  EXPECT_EQ(pane.length, 0u);
  bytes.pop_back();
  pane.setText(bytes);
  EXPECT_EQ(pane.length, kPaneCapacity);
  // In pieces too: the pieces pass the capacity with its last byte + 1.
  pane.setTextInPieces(0, [&](const TextPane::PieceSink& sink) {
    sink(std::string_view(bytes).substr(0, kPaneCapacity / 2));
    sink(std::string_view(bytes).substr(kPaneCapacity / 2));
  });
  EXPECT_EQ(pane.length, kPaneCapacity);
  EXPECT_THROW(pane.setTextInPieces(0,
                                    [&](const TextPane::PieceSink& sink) {
                                      sink(bytes);
                                      sink("a");
                                    }),
               Error);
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

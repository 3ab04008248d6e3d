// The panes' EDIT controls hold the desktop capacity, far past the 64 MiB
// they once were limited to, and refuse one byte more.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "ui/win32/edit_controls.h"

namespace qem::win32 {
namespace {

TEST(EditPane, HoldsMoreThanTheOldLimitAndRefusesPastTheCapacity) {
  const std::unique_ptr<CodePage> codePage = UserCodePage();
  // A message-only window: the suites run without a display.
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | kMemoStyle, 0, 0, 200, 100, HWND_MESSAGE,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  PrepareMemo(edit, *codePage);
  EditPane pane;
  pane.attach(edit);
  EXPECT_EQ(pane.capacity(), kPaneCapacity);
  EXPECT_GE(static_cast<std::size_t>(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0)), kPaneCapacity);

  // 72 MiB in lines of 64 KiB: more than a pane held before.
  std::string line(64 * 1024 - 2, 'a');
  line += "\r\n";
  std::string text;
  while (text.size() < (std::size_t{72} << 20)) text += line;
  pane.setText(text);
  EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLengthA(edit)), text.size());
  EXPECT_TRUE(pane.text() == text);

  EXPECT_THROW(pane.setText(std::string(kPaneCapacity + 1, 'a')), Error);
  EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLengthA(edit)), text.size());
  DestroyWindow(edit);
}

}  // namespace
}  // namespace qem::win32

#pragma once
// The open and save file choosers over the system's common dialogs, the
// hourglass, and the error box.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/busy_cursor.h"
#include "ui/error_display.h"
#include "ui/file_choosers.h"

namespace qem::win32 {

// OpenDialog1: its filter with the first entry selected, the read-only box
// hidden, resizable; the chosen file need not exist.
class OpenFileChooser final : public FileChooser {
 public:
  explicit OpenFileChooser(const HWND& owner) : owner_(owner) {}
  std::optional<std::string> execute() override;

 private:
  const HWND& owner_;
};

// SaveDialog1: ".txt" added to a name without extension, no question before
// an existing file is replaced.
class SaveFileChooser final : public FileChooser {
 public:
  explicit SaveFileChooser(const HWND& owner) : owner_(owner) {}
  std::optional<std::string> execute() override;

 private:
  const HWND& owner_;
};

// The application-wide hourglass. While it is up the windows answer
// WM_SETCURSOR with it (see IsBusy).
class HourglassCursor final : public BusyCursor {
 public:
  void showBusy() override;
  void showDefault() noexcept override;
  // Paints the windows at most every 50 ms (the first time at once); taking
  // messages also tells the system that the program is not hung. Input
  // stays in the queue.
  void stillBusy() override;
  static bool IsBusy();

 private:
  DWORD lastEvents_ = 0;
  bool eventsTaken_ = false;
};

// A message box with the error icon, titled with the application's title.
class ErrorBox final : public ErrorDisplay {
 public:
  explicit ErrorBox(std::string title) : title_(std::move(title)) {}
  void showError(std::string_view text) noexcept override;

 private:
  std::string title_;
};

// The filter as the common dialogs take it: "description\0patterns\0...\0\0".
std::string CommonDialogFilter(std::string_view filter);

}  // namespace qem::win32

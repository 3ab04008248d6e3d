#pragma once
// The entry dialog's window (Form2): two labelled fields, Ok and Cancel,
// shown modally over the main window and hidden again, kept until exit.

#include <windows.h>

#include "ui/entry_dialog.h"
#include "ui/win32/edit_controls.h"

namespace qem::win32 {

class EntryDialogWindow final : public EntryDialog {
 public:
  static void RegisterWindowClass(HINSTANCE instance);

  // Creates the dialog hidden, owned by the main window.
  explicit EntryDialogWindow(HWND owner);
  ~EntryDialogWindow() override;
  EntryDialogWindow(const EntryDialogWindow&) = delete;
  EntryDialogWindow& operator=(const EntryDialogWindow&) = delete;

  LineEdit& keyEdit() override { return edit1_; }
  LineEdit& replacementEdit() override { return edit2_; }
  ModalResult showModal() override;

  HWND handle() const { return hwnd_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreate(HWND hwnd);
  void OnCommand(int id);
  void OnClose();
  void end(ModalResult result);

  HWND owner_;
  HWND hwnd_ = nullptr;
  EditField edit1_;
  EditField edit2_;
  bool running_ = false;
  ModalResult result_ = ModalResult::Cancel;
};

}  // namespace qem::win32

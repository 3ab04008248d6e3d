#include "ui/win32/entry_dialog_window.h"

#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace qem::win32 {
namespace {

// A label as wide as its caption.
HWND CreateLabel(HWND parent, const char* caption, Box box, int id) {
  HDC dc = GetDC(parent);
  HGDIOBJ old = SelectObject(dc, UiFont());
  SIZE extent{};
  GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &extent);
  SelectObject(dc, old);
  ReleaseDC(parent, dc);
  box.width = extent.cx;
  return CreateControl(parent, "STATIC", caption, SS_LEFT, 0, box, id);
}

}  // namespace

void EntryDialogWindow::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconA(instance, "MAINICON");
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kForm2Class;
  RegisterClassA(&windowClass);
}

EntryDialogWindow::EntryDialogWindow(HWND owner) : owner_(owner) {
  // Close box only: a system menu without minimise or maximise box; a sizing border.
  CreateWindowExA(WS_EX_CONTROLPARENT, kForm2Class, "Form2",
                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, kForm2Box.left,
                  kForm2Box.top, kForm2Box.width, kForm2Box.height, owner, nullptr,
                  GetModuleHandleA(nullptr), this);
}

EntryDialogWindow::~EntryDialogWindow() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

//
// WindowProc: dispatches the dialog's messages to the handlers below.
//
LRESULT CALLBACK EntryDialogWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  EntryDialogWindow* self = WindowObject<EntryDialogWindow>(hwnd, message, lParam);
  if (self != nullptr) {
    switch (message) {
      case WM_CREATE:
        self->OnCreate(hwnd);
        return 0;
      case WM_COMMAND:
        self->OnCommand(LOWORD(wParam));
        return 0;
      case WM_CLOSE:
        self->OnClose();
        return 0;
      case WM_NCDESTROY:
        self->hwnd_ = nullptr;
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

//
// OnCreate: the labels, the two fields and the buttons, in tab order.
//
void EntryDialogWindow::OnCreate(HWND hwnd) {
  hwnd_ = hwnd;
  SetUiFont(hwnd);
  CreateLabel(hwnd, "QEM string", kLabel1Box, kIdLabel1);
  CreateLabel(hwnd, "Text string", kLabel2Box, kIdLabel2);
  constexpr DWORD kFieldStyle = WS_TABSTOP | ES_AUTOHSCROLL;
  edit1_.attach(
      CreateControl(hwnd, "EDIT", "", kFieldStyle, WS_EX_CLIENTEDGE, kEdit1Box, kIdEdit1));
  edit2_.attach(
      CreateControl(hwnd, "EDIT", "", kFieldStyle, WS_EX_CLIENTEDGE, kEdit2Box, kIdEdit2));
  CreateControl(hwnd, "BUTTON", "Ok", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kOkBox, kIdOk);
  CreateControl(hwnd, "BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, kCancelBox, kIdCancel);
}

//
// OnCommand: Ok (its button, or Enter in a field) and Cancel end the dialog.
// Escape arrives as IDCANCEL and is ignored: no button answers it.
//
void EntryDialogWindow::OnCommand(int id) {
  if (id == kIdOk) end(ModalResult::Ok);
  if (id == kIdCancel) end(ModalResult::Cancel);
}

//
// OnClose: the close box cancels; the window stays for the next command.
//
void EntryDialogWindow::OnClose() { end(ModalResult::Cancel); }

void EntryDialogWindow::end(ModalResult result) {
  if (!running_) return;
  result_ = result;
  running_ = false;
}

ModalResult EntryDialogWindow::showModal() {
  result_ = ModalResult::Cancel;
  running_ = true;
  EnableWindow(owner_, FALSE);
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(edit1_.handle());
  SendMessageA(edit1_.handle(), EM_SETSEL, 0, -1);
  MSG message;
  while (running_) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
      running_ = false;
      result_ = ModalResult::Cancel;
      break;
    }
    if (IsDialogMessageA(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The owner comes back before the dialog goes, so that it is activated.
  EnableWindow(owner_, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  SetActiveWindow(owner_);
  return result_;
}

}  // namespace qem::win32

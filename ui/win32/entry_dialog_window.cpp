#include "ui/win32/entry_dialog_window.h"

#include <string>

#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace qem::win32 {
namespace {

// A label as wide as its caption.
HWND CreateLabel(HWND parent, const design::Component& design) {
  const std::string caption(design.caption);
  HDC dc = GetDC(parent);
  HGDIOBJ old = SelectObject(dc, UiFont());
  SIZE extent{};
  GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(parent, dc);
  Box box = BoxOf(design);
  box.width = extent.cx;
  return CreateControl(parent, "STATIC", caption.c_str(), SS_LEFT, 0, box,
                       IdOf(kForm2Ids, design.name));
}

HWND CreateDesigned(HWND parent, const design::Component& design) {
  const int id = IdOf(kForm2Ids, design.name);
  const std::string caption(design.caption);
  if (design.kind == design::Kind::Edit) {
    return CreateControl(parent, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                         BoxOf(design), id);
  }
  const DWORD style = design.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  return CreateControl(parent, "BUTTON", caption.c_str(), WS_TABSTOP | style, 0, BoxOf(design), id);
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
  const Box box = OuterBoxOf(design::kForm2);
  CreateWindowExA(WS_EX_CONTROLPARENT, kForm2Class, std::string(design::kForm2.caption).c_str(),
                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, box.left, box.top,
                  box.width, box.height, owner, nullptr, GetModuleHandleA(nullptr), this);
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
      case WM_GETMINMAXINFO:  // never smaller than designed
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {design::kForm2.width,
                                                                 design::kForm2.height};
        return 0;
      case DM_GETDEFID:  // Enter in a field presses Ok
        return MAKELRESULT(kIdOk, DC_HASDEFID);
      case WM_NCDESTROY:
        self->hwnd_ = nullptr;
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

//
// OnCreate: the labels, then the fields and the buttons in the designed tab
// order (the order of creation is the order Tab follows).
//
void EntryDialogWindow::OnCreate(HWND hwnd) {
  hwnd_ = hwnd;
  SetUiFont(hwnd);
  for (const design::Component& component : kForm2Design) {
    if (component.kind == design::Kind::Label) CreateLabel(hwnd, component);
  }
  for (const design::Component* stop : design::TabOrderOf(kForm2Design, design::kForm2.name)) {
    CreateDesigned(hwnd, *stop);
  }
  edit1_.attach(GetDlgItem(hwnd, kIdEdit1));
  edit2_.attach(GetDlgItem(hwnd, kIdEdit2));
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
  // Each command shows the dialog at its designed size.
  SetWindowPos(hwnd_, nullptr, 0, 0, design::kForm2.width, design::kForm2.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd_, SW_SHOW);
  // The first field in tab order that takes input: a read-only key field
  // leaves the keyboard to the replacement field.
  HWND first = edit1_.readOnly() ? edit2_.handle() : edit1_.handle();
  SetFocus(first);
  SendMessageA(first, EM_SETSEL, 0, -1);
  HWND ok = GetDlgItem(hwnd_, kIdOk);
  ShowDefaultButton(hwnd_, ok);
  MSG message;
  while (running_) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loop
      running_ = false;
      result_ = ModalResult::Cancel;
      break;
    }
    if (PressFocusedButtonOnEnter(hwnd_, message)) continue;
    const bool handled = IsDialogMessageA(hwnd_, &message) != FALSE;
    if (!handled) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Ok keeps the default frame whenever no other button has the focus.
    if (running_) ShowDefaultButton(hwnd_, ok);
  }
  // The owner comes back before the dialog goes, so that it is activated.
  EnableWindow(owner_, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  SetActiveWindow(owner_);
  return result_;
}

}  // namespace qem::win32

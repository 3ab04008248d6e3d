/*
 * Creates child controls in one shared font and gives plain windows the Enter key and
 * default-button frame of a dialog. The main window's loop offers each message to
 * PressFocusedButtonOnEnter before IsDialogMessageA, and calls ShowDefaultButton once the latter
 * has handled one. Both read the focus afresh and ask the control itself whether it is a push
 * button, so no button state is stored here.
 */
#include "ui/win32/window_support.h"

#include <string>

#include "ui/window_design.h"

namespace qem::win32 {

HWND CreateControl(HWND parent, const char* className, const char* text, DWORD style, DWORD exStyle,
                   const Box& box, int id) {
  HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, box.left,
                                 box.top, box.width, box.height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
  if (control != nullptr) SetUiFont(control);
  return control;
}

HFONT UiFont() {
  // The designed size at the screen's resolution: height -11 at 96 pixels
  // per inch for 8 points.
  static const HFONT font = [] {
    HDC screen = GetDC(nullptr);
    // MulDiv rounds to nearest: 8 points at 120 pixels per inch give 13.33, so -13. The minus sign
    // asks for character height, without internal leading.
    const int height = -MulDiv(design::kWindowFont.points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE,
                       std::string(design::kWindowFont.family).c_str());
  }();
  return font;
}

void SetUiFont(HWND control) {
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
}

namespace {

// A push button reports one of these two codes, depending on whether it currently has the default
// frame.
bool IsPushButton(HWND control) {
  return control != nullptr && (SendMessageA(control, WM_GETDLGCODE, 0, 0) &
                                (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

struct DefaultButtonState {
  HWND focus;
  HWND defaultButton;
};

BOOL CALLBACK ShowDefaultButtonOn(HWND control, LPARAM lParam) {
  const auto& state = *reinterpret_cast<const DefaultButtonState*>(lParam);
  if (!IsPushButton(control)) return TRUE;
  // A focused push button wins over defaultButton. With the focus in a memo and a null
  // defaultButton nothing matches, so the frame is cleared everywhere.
  const bool wanted = control == (IsPushButton(state.focus) ? state.focus : state.defaultButton);
  const bool shown = (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
  // BM_SETSTYLE redraws here, so only buttons whose frame must change get it.
  if (wanted != shown) {
    SendMessageA(control, BM_SETSTYLE, wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  return TRUE;
}

}  // namespace

bool PressFocusedButtonOnEnter(HWND window, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(window, focus) || !IsPushButton(focus)) return false;
  // A disabled button still consumes Enter, but no click is sent.
  if (!IsWindowEnabled(focus)) return true;
  // This is the notification a real click sends, so the parent's usual WM_COMMAND path runs, and
  // finishes before the return.
  SendMessageA(GetParent(focus), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
               reinterpret_cast<LPARAM>(focus));
  return true;
}

void ShowDefaultButton(HWND window, HWND defaultButton) {
  HWND focus = GetFocus();
  DefaultButtonState state{focus != nullptr && IsChild(window, focus) ? focus : nullptr,
                           defaultButton};
  // The enumeration also reaches grandchildren, such as buttons inside a panel.
  EnumChildWindows(window, ShowDefaultButtonOn, reinterpret_cast<LPARAM>(&state));
}

std::string WindowTextA(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  if (length <= 0) return {};
  // One extra byte holds the terminator; the resize below drops it and any overestimate of the
  // length.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace qem::win32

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

std::string WindowTextA(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace qem::win32

#pragma once
// Small helpers shared by the window procedures.

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/win32/layout.h"

namespace qem::win32 {

// The object behind a window: stored at WM_NCCREATE from the creation
// parameter, read back for every later message.
template <typename T>
T* WindowObject(HWND hwnd, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    return object;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// A child control at its designed place.
HWND CreateControl(HWND parent, const char* className, const char* text, DWORD style, DWORD exStyle,
                   const Box& box, int id);

// The designed window font, shared by every control.
HFONT UiFont();
// What a caption keeps clear on each side of its push button: the bevel
// and a little air.
inline constexpr int kCaptionMargin = 4;
// Whether every button caption of both windows fits its button in `font`.
bool CaptionsFit(HFONT font);
void SetUiFont(HWND control);

// Enter on a focused push button inside `window` presses that button, as
// Space does. True when `message` was that key and the button was pressed.
bool PressFocusedButtonOnEnter(HWND window, const MSG& message);

// Shows the default-button frame where Enter would press: on the focused
// push button inside `window`, or on `defaultButton` (may be null) while the
// focus is elsewhere. The dialog manager does this only for dialog windows.
void ShowDefaultButton(HWND window, HWND defaultButton);

// The whole text of a window as bytes in the ANSI code page.
std::string WindowTextA(HWND hwnd);

}  // namespace qem::win32

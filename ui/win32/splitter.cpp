#include "ui/win32/splitter.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/splitter_rule.h"
#include "ui/win32/common_dialogs.h"
#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace qem::win32 {
namespace {

// A brush of alternating pixels, drawn inverted so a second stroke erases it.
HBRUSH HatchBrush() {
  static const HBRUSH brush = [] {
    static const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH made = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return made;
  }();
  return brush;
}

RECT ChildRect(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

void Splitter::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_SIZEWE);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kSplitterClass;
  RegisterClassA(&windowClass);
}

HWND Splitter::create(HWND parent, int id) {
  hwnd_ = CreateWindowExA(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE, 0, 0, kSplitter1.width, 0,
                          parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleA(nullptr), this);
  return hwnd_;
}

//
// WindowProc: dispatches the splitter's messages to the handlers below.
//
LRESULT CALLBACK Splitter::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Splitter* self = WindowObject<Splitter>(hwnd, message, lParam);
  if (self != nullptr) {
    switch (message) {
      case WM_LBUTTONDOWN:
        self->OnLButtonDown(GET_X_LPARAM(lParam));
        return 0;
      case WM_MOUSEMOVE:
        self->OnMouseMove(GET_X_LPARAM(lParam));
        return 0;
      case WM_LBUTTONUP:
        self->OnLButtonUp();
        return 0;
      case WM_CAPTURECHANGED:
        self->OnCaptureChanged();
        return 0;
      case WM_SETCURSOR:
        if (HourglassCursor::IsBusy()) {
          SetCursor(LoadCursorA(nullptr, IDC_WAIT));
          return TRUE;
        }
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

//
// OnLButtonDown: starts a drag; the hatched line appears over the splitter.
//
void Splitter::OnLButtonDown(int x) {
  SetCapture(hwnd_);
  dragging_ = true;
  grabOffset_ = x;
  lineLeft_ = ChildRect(hwnd_).left;
  invertLine(lineLeft_);
}

//
// OnMouseMove: moves the hatched line with the mouse, within the window.
//
void Splitter::OnMouseMove(int x) {
  if (!dragging_) return;
  const int next = lineForMouse(x);
  if (next == lineLeft_) return;
  invertLine(lineLeft_);
  lineLeft_ = next;
  invertLine(lineLeft_);
}

//
// OnLButtonUp: ends the drag; the left pane takes the line's position.
//
void Splitter::OnLButtonUp() {
  if (!dragging_) return;
  dragging_ = false;
  invertLine(lineLeft_);
  ReleaseCapture();
  applyWidth_(SnappedMemo1Width(lineLeft_, maxWidth_()));
}

//
// OnCaptureChanged: another window took the mouse; the drag is dropped.
//
void Splitter::OnCaptureChanged() {
  if (!dragging_) return;
  dragging_ = false;
  invertLine(lineLeft_);
}

int Splitter::lineForMouse(int x) const {
  const int left = ChildRect(hwnd_).left + x - grabOffset_;
  return std::clamp(left, 0, std::max(0, maxWidth_()));
}

void Splitter::invertLine(int left) const {
  HWND parent = GetParent(hwnd_);
  const RECT rect = ChildRect(hwnd_);
  // Drawn on the parent over its children, which a cache DC does not clip.
  HDC dc = GetDCEx(parent, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  HGDIOBJ old = SelectObject(dc, HatchBrush());
  PatBlt(dc, left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
  SelectObject(dc, old);
  ReleaseDC(parent, dc);
}

}  // namespace qem::win32

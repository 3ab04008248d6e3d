#pragma once
// The vertical splitter between the panes: while it is dragged a hatched
// line follows the mouse; on release the left pane takes the new width.

#include <windows.h>

#include <functional>

namespace qem::win32 {

class Splitter {
 public:
  // `applyWidth` receives the left pane's new width as the splitter's
  // position on release; `maxWidth` gives the widest the left pane may be.
  Splitter(std::function<int()> maxWidth, std::function<void(int)> applyWidth)
      : maxWidth_(std::move(maxWidth)), applyWidth_(std::move(applyWidth)) {}

  static void RegisterWindowClass(HINSTANCE instance);
  HWND create(HWND parent, int id);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(int x);
  void OnMouseMove(int x);
  void OnLButtonUp();
  void OnCaptureChanged();

  int lineForMouse(int x) const;
  void invertLine(int left) const;

  std::function<int()> maxWidth_;
  std::function<void(int)> applyWidth_;
  HWND hwnd_ = nullptr;
  bool dragging_ = false;
  int grabOffset_ = 0;  // the mouse's distance from the splitter's left edge
  int lineLeft_ = 0;    // where the hatched line is, in the parent's client area
};

}  // namespace qem::win32

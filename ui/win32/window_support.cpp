#include "ui/win32/window_support.h"

#include <span>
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

namespace {

HFONT MakeFont(const char* family, int height) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, family);
}

}  // namespace

bool CaptionsFit(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  bool fit = true;
  for (const std::span<const design::Component> table :
       {std::span<const design::Component>(design::kForm1Components),
        std::span<const design::Component>(design::kForm2Components)}) {
    for (const design::Component& component : table) {
      if (component.kind != design::Kind::Button) continue;
      const std::string_view caption = design::CaptionOf(table, component);
      SIZE size{};
      GetTextExtentPoint32A(screen, caption.data(), static_cast<int>(caption.size()), &size);
      if (size.cx + 2 * kCaptionMargin > component.width) fit = false;
    }
  }
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return fit;
}

HFONT UiFont() {
  // The designed face at the designed size at the screen's resolution
  // (height -11 at 96 pixels per inch for 8 points) where every designed
  // caption fits its button in it. Where the system puts a wider face in its
  // place (Wine puts the host's sans), the first narrow face that fits, at
  // the designed size or else a pixel or two smaller: a caption cut at both
  // ends reads wrong. What is drawn is measured, so a face the system
  // replaces by another is judged by the other.
  static const HFONT font = [] {
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(design::kWindowFont.points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    const std::string designed(design::kWindowFont.family);
    const char* const families[] = {
        designed.c_str(),    "Microsoft Sans Serif",  "Tahoma",
        "Arial Narrow",      "DejaVu Sans Condensed", "Liberation Sans Narrow",
        "Nimbus Sans Narrow"};
    for (int smaller = 0; smaller <= 2; ++smaller) {
      for (const char* family : families) {
        HFONT candidate = MakeFont(family, height + smaller);
        if (CaptionsFit(candidate)) return candidate;
        DeleteObject(candidate);
      }
    }
    return MakeFont(designed.c_str(), height);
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

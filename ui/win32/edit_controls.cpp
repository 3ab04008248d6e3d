#include "ui/win32/edit_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "core/textlines.h"
#include "platform/errors.h"
#include "ui/win32/window_support.h"
#include "ui/word_selection.h"

namespace qem::win32 {
namespace {

// Puts `bytes` into the control and marks it unchanged by the user.
void SetEditText(HWND edit, std::string_view bytes, LastSetText& lastSet) {
  std::string copy(bytes);  // the API wants a terminating NUL
  // No painting while a large text goes in; the control is drawn once after.
  SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
  const BOOL set = SetWindowTextA(edit, copy.c_str());
  SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(edit, nullptr, TRUE);
  if (!set) ThrowTextExceedsCapacity();
  SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
  lastSet.bytes = std::move(copy);
  lastSet.shownLength = GetWindowTextLengthA(edit);
}

// The text the user sees: the bytes last set, unless the user (or another
// program, which leaves no modified mark) changed the control since.
std::string EditText(HWND edit, const LastSetText& lastSet) {
  if (SendMessageA(edit, EM_GETMODIFY, 0, 0) == 0 &&
      GetWindowTextLengthA(edit) == lastSet.shownLength) {
    return lastSet.bytes;
  }
  return WindowTextA(edit);
}

// Whether EDIT selection positions count bytes of the ANSI text (as the
// system's own ANSI controls do) or UTF-16 units. Only a double-byte ANSI
// code page tells them apart; the answer is found once, on a hidden control.
bool SelectionCountsBytes() {
  static const bool countsBytes = [] {
    char ideographicSpace[4] = {};
    const wchar_t wide[] = L"\x3000";
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide, 1, ideographicSpace, 3, nullptr, &usedDefault);
    if (length != 2 || usedDefault) return true;  // single-byte: both counts agree
    HWND probe = CreateWindowExA(0, "EDIT", ideographicSpace, WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    if (probe == nullptr) return true;
    SendMessageA(probe, EM_SETSEL, 0, -1);
    DWORD end = 0;
    SendMessageA(probe, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
    DestroyWindow(probe);
    return end == 2;
  }();
  return countsBytes;
}

// The line `line` of a multi-line EDIT as bytes in the ANSI code page, with
// the byte offset at which each of the control's positions in it starts
// (one more for the line's end).
struct LineBytes {
  std::string bytes;
  std::vector<std::size_t> offsetOf;
};

LineBytes LineOf(HWND edit, WPARAM line, std::size_t positions) {
  LineBytes result;
  if (SelectionCountsBytes()) {
    result.bytes.assign(std::max<std::size_t>(positions, sizeof(WORD)), '\0');
    *reinterpret_cast<WORD*>(result.bytes.data()) =
        static_cast<WORD>(std::min<std::size_t>(result.bytes.size(), 0xFFFF));
    result.bytes.resize(static_cast<std::size_t>(
        SendMessageA(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(result.bytes.data()))));
    for (std::size_t i = 0; i <= result.bytes.size(); ++i) result.offsetOf.push_back(i);
    return result;
  }
  std::wstring wide(std::max<std::size_t>(positions, 1), L'\0');
  wide[0] = static_cast<wchar_t>(std::min<std::size_t>(wide.size(), 0xFFFF));
  wide.resize(static_cast<std::size_t>(
      SendMessageW(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(wide.data()))));
  for (const wchar_t unit : wide) {
    result.offsetOf.push_back(result.bytes.size());
    char bytes[8] = {};
    const int size =
        WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, sizeof bytes, nullptr, nullptr);
    result.bytes.append(bytes, static_cast<std::size_t>(std::max(size, 0)));
  }
  result.offsetOf.push_back(result.bytes.size());
  return result;
}

// A double-click selects the word under the pointer by the panes' own rule
// (DoubleClickedWord), as the Qt build does, not by the control's word
// breaks, which differ between systems. Runs after the control's own
// handling, when the caret stands where the first click put it.
void SelectDoubleClickedWord(HWND edit, DWORD caret, POINT point, const CodePage& codePage) {
  const auto line = static_cast<WPARAM>(SendMessageA(edit, EM_LINEFROMCHAR, caret, 0));
  const auto lineStart = static_cast<DWORD>(SendMessageA(edit, EM_LINEINDEX, line, 0));
  const auto positions = static_cast<std::size_t>(SendMessageA(edit, EM_LINELENGTH, lineStart, 0));
  if (caret < lineStart) return;
  std::size_t at = caret - lineStart;
  // The click put the caret at the nearest boundary: the character under the
  // pointer is the one before it when the pointer is left of that boundary.
  const LRESULT place = SendMessageA(edit, EM_POSFROMCHAR, caret, 0);
  if (at > 0 && (place == -1 || static_cast<short>(LOWORD(place)) > point.x)) --at;
  const LineBytes text = LineOf(edit, line, positions);
  if (at >= text.offsetOf.size()) return;
  const ByteRange word = DoubleClickedWord(text.bytes, text.offsetOf[at], codePage);
  const auto positionOf = [&](std::size_t byte) {
    std::size_t i = 0;
    while (i + 1 < text.offsetOf.size() && text.offsetOf[i] < byte) ++i;
    return static_cast<WPARAM>(lineStart + i);
  };
  SendMessageA(edit, EM_SETSEL, positionOf(word.start), static_cast<LPARAM>(positionOf(word.end)));
}

LRESULT CALLBACK MemoKeys(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR codePage) {
  if (message == WM_LBUTTONDBLCLK) {
    DWORD caret = 0;
    SendMessageA(hwnd, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    SelectDoubleClickedWord(hwnd, caret, point, *reinterpret_cast<const CodePage*>(codePage));
    return result;
  }
  LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  if (message == WM_GETDLGCODE && lParam != 0) {
    const MSG* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
  }
  return result;
}

}  // namespace

void PrepareMemo(HWND memo, const CodePage& codePage) {
  SendMessageA(memo, EM_SETLIMITTEXT, static_cast<WPARAM>(kPaneCapacity), 0);
  SetWindowSubclass(memo, MemoKeys, 1, reinterpret_cast<DWORD_PTR>(&codePage));
}

std::string SelectedTextA(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (end <= start) return {};
  if (SelectionCountsBytes()) {
    const std::string text = WindowTextA(edit);
    if (start >= text.size()) return {};
    return text.substr(start, end - start);
  }
  const int length = GetWindowTextLengthW(edit);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(static_cast<std::size_t>(GetWindowTextW(edit, wide.data(), length + 1)));
  if (start >= wide.size()) return {};
  const std::wstring_view part = std::wstring_view(wide).substr(start, end - start);
  const int size = WideCharToMultiByte(CP_ACP, 0, part.data(), static_cast<int>(part.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, part.data(), static_cast<int>(part.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

std::string EditPane::text() const { return EditText(edit_, lastSet_); }

std::string EditPane::selectedText() const { return SelectedTextA(edit_); }

void EditPane::showEnd() {
  const int length = GetWindowTextLengthA(edit_);
  SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
}

void EditPane::replaceText(std::string_view bytes) { SetEditText(edit_, bytes, lastSet_); }

std::string EditField::text() const { return EditText(edit_, lastSet_); }

void EditField::setText(std::string_view bytes) { SetEditText(edit_, bytes, lastSet_); }

bool EditField::readOnly() const { return (GetWindowLongA(edit_, GWL_STYLE) & ES_READONLY) != 0; }

void EditField::setReadOnly(bool readOnly) {
  SendMessageA(edit_, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

}  // namespace qem::win32

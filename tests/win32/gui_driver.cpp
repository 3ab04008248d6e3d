// Drives qem2txt.exe through its windows, as a user would:
//   gui_driver.exe EXPECTED-RESULT-FILE KEY REPLACEMENT PROGRAM FILE
//   gui_driver.exe --missing-file PROGRAM FILE
//   gui_driver.exe --end-session PROGRAM FILE KEY REPLACEMENT
//   gui_driver.exe --end-session-message PROGRAM FILE ERRORS-FILE
//   gui_driver.exe --two-instances PROGRAM FILE KEY1 REPLACEMENT1 KEY2 REPLACEMENT2
// It starts PROGRAM with FILE as its argument (started from here, the
// program shares this process's desktop), expects the main window to show
// the conversion of FILE (EXPECTED-RESULT-FILE holds the result pane's
// text), presses
// ReConvert and Ctrl+R, selects KEY in the source pane, opens the entry
// dialog, types REPLACEMENT, presses Ok, opens the dialog again (now in edit
// mode) and closes it with its close box, closes the main window and waits
// for the program to end. Exit status 0 when every step went as expected.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace {

using namespace qem::win32;

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// Polls `condition` for up to `seconds`.
bool WaitFor(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::string Text(HWND hwnd) {
  const LRESULT length = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT got = SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int WidthOf(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect.right - rect.left;
}

HWND VisibleWindow(const char* className) {
  HWND hwnd = FindWindowA(className, nullptr);
  return hwnd != nullptr && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

// The system's dialogs: message boxes and the common file dialogs.
constexpr const char* kDialogClass = "#32770";
constexpr int kFileNameBox = 0x47C;  // the file name field of the file dialogs
constexpr int kFilterBox = 0x470;    // the file type list
constexpr int kReadOnlyBox = 0x410;  // "Open as read-only"

// The text of the first static control in a message box.
std::string MessageBoxText(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && !Text(child).empty()) return Text(child);
  }
  return {};
}

// Starts the program; with `errorsFile`, its standard error goes there.
HANDLE Start(const char* programFile, const char* argument, const char* errorsFile = nullptr) {
  std::string commandLine = std::string("\"") + programFile + "\" \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  HANDLE errors = INVALID_HANDLE_VALUE;
  if (errorsFile != nullptr) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    errors = CreateFileA(errorsFile, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = errors;
  }
  PROCESS_INFORMATION program{};
  const BOOL started =
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, errorsFile != nullptr, 0,
                     nullptr, nullptr, &startup, &program);
  if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
  if (!started) return nullptr;
  CloseHandle(program.hThread);
  return program.hProcess;
}

bool EndsWithStatusZero(HANDLE program) {
  const bool ended = WaitForSingleObject(program, 20000) == WAIT_OBJECT_0;
  DWORD exitCode = 1;
  GetExitCodeProcess(program, &exitCode);
  if (!ended) TerminateProcess(program, 1);
  CloseHandle(program);
  return ended && exitCode == 0;
}

// Started with a file that does not exist: the error box comes before the
// window, titled with the application title, and the panes stay empty.
int RunWithMissingFile(const char* programFile, const char* missingFile) {
  HANDLE program = Start(programFile, missingFile);
  if (program == nullptr) {
    Check(false, "the program starts");
    return 1;
  }
  HWND box = nullptr;
  Check(WaitFor([&] { return (box = VisibleWindow(kDialogClass)) != nullptr; }, 60),
        "an error box opens");
  if (box != nullptr) {
    // The title: the file name up to its first ".", all but its first character lowered.
    Check(Text(box) == "qem2txt", "the box is titled with the application title: " + Text(box));
    Check(MessageBoxText(box) == std::string("Cannot open file ") + missingFile + ".",
          "the box names the file as typed, with a full stop: " + MessageBoxText(box));
    Check(VisibleWindow(kForm1Class) == nullptr, "the box comes before the main window");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  HWND form1 = nullptr;
  Check(WaitFor([&] { return (form1 = VisibleWindow(kForm1Class)) != nullptr; }, 10),
        "the main window opens after the box");
  if (form1 != nullptr) {
    Check(Text(GetDlgItem(form1, kIdMemo1)).empty() && Text(GetDlgItem(form1, kIdMemo2)).empty(),
          "both panes are empty");
    PostMessageA(form1, WM_CLOSE, 0, 0);
  }
  Check(EndsWithStatusZero(program), "closing the main window ends the program");
  std::printf("%d check(s) failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

void PressKey(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// Presses and releases `key` with the window `target` in the foreground.
void Key(HWND target, WORD key, bool shift = false) {
  SetForegroundWindow(target);
  if (shift) PressKey(VK_SHIFT, false);
  PressKey(key, false);
  PressKey(key, true);
  if (shift) PressKey(VK_SHIFT, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The control that has the keyboard in the thread of `window`.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool ShowsDefaultFrame(HWND button) {
  return (SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
}

void CtrlKey(HWND target, char letter) {
  SetForegroundWindow(target);
  PressKey(VK_CONTROL, false);
  PressKey(static_cast<WORD>(letter), false);
  PressKey(static_cast<WORD>(letter), true);
  PressKey(VK_CONTROL, true);
}

// Double-clicks with the real mouse at a point of `window`'s client area.
void DoubleClickAt(HWND window, POINT point) {
  ClientToScreen(window, &point);
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  SetCursorPos(point.x, point.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  INPUT clicks[4] = {};
  for (int i = 0; i < 4; ++i) {
    clicks[i].type = INPUT_MOUSE;
    clicks[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  }
  SendInput(4, clicks, sizeof(INPUT));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The selected text of an EDIT control (a single-byte code page).
std::string Selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::string text = Text(edit);
  return end > start && end <= text.size() ? text.substr(start, end - start) : std::string();
}

// Where the character at `index` of an EDIT control is drawn, `dx` pixels
// into it and halfway down its line.
POINT CharacterPlace(HWND edit, std::size_t index, int dx) {
  const LRESULT place = SendMessageA(edit, EM_POSFROMCHAR, index, 0);
  TEXTMETRICA metrics{};
  HDC dc = GetDC(edit);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  return {static_cast<short>(LOWORD(place)) + dx,
          static_cast<short>(HIWORD(place)) + metrics.tmHeight / 2};
}

SIZE OuterSize(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The first and last columns of a push button, counted from its left edge,
// where its caption's dark ink lies in its middle rows, as the screen shows
// it; {-1, -1} when none. The bevel and a default button's frame (3 pixels
// at each side) are left out.
std::pair<int, int> CaptionInk(HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  std::pair<int, int> ink{-1, -1};
  const auto* pixels = static_cast<const unsigned char*>(bits);
  for (int y = height / 2 - 3; y <= height / 2 + 3; ++y) {
    for (int x = 3; x < width - 3; ++x) {
      const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      if (p[0] + p[1] + p[2] >= 3 * 128) continue;
      if (ink.first < 0 || x < ink.first) ink.first = x;
      ink.second = std::max(ink.second, x);
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ink;
}

// Whether each push button among the children of `parent` shows its caption
// clear of its edges on the screen: no ink within kCaptionMargin of them.
bool CaptionsClear(HWND parent, std::string& report) {
  bool clear = true;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Button") != 0) continue;
    const auto [first, last] = CaptionInk(child);
    const int width = WidthOf(child);
    if (first < 0 || first < kCaptionMargin || last >= width - kCaptionMargin) {
      clear = false;
      report += " \"" + Text(child) + "\" ink " + std::to_string(first) + ".." +
                std::to_string(last) + " of " + std::to_string(width);
    }
  }
  return clear;
}

// The buttons are read off the screen, which may still show a window being
// drawn (a focus change repaints them) or one passing over them: a caption
// that does not fit stays so, so the check looks again for a while first.
bool CaptionsClearOnceDrawn(HWND parent, std::string& report) {
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return WaitFor(
      [&] {
        report.clear();
        return CaptionsClear(parent, report);
      },
      3);
}

struct WindowSearch {
  const char* className;
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  char name[32] = {};
  GetClassNameA(hwnd, name, sizeof name);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  if (processId != search.processId || lstrcmpA(name, search.className) != 0 ||
      !IsWindowVisible(hwnd)) {
    return TRUE;
  }
  search.found = hwnd;
  return FALSE;
}

// The visible window of class `className` that belongs to `program`.
HWND VisibleWindowOf(const char* className, HANDLE program) {
  WindowSearch search{className, GetProcessId(program), nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Starts the program on `file` and waits for its main window.
HWND StartAndWait(const char* programFile, const char* file, HANDLE& program) {
  program = Start(programFile, file);
  HWND form1 = nullptr;
  if (program != nullptr) {
    WaitFor([&] { return (form1 = VisibleWindowOf(kForm1Class, program)) != nullptr; }, 60);
  }
  Check(form1 != nullptr, std::string("the main window opens on ") + file);
  return form1;
}

// Selects `key` in the source pane and adds "key - replacement" through the
// entry dialog.
void AddEntry(HANDLE program, HWND form1, const std::string& key, const std::string& replacement) {
  HWND memo1 = GetDlgItem(form1, kIdMemo1);
  const std::size_t at = Text(memo1).find(key);
  Check(at != std::string::npos, "the key is in the source pane");
  SendMessageA(memo1, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at + key.size()));
  PostMessageA(GetDlgItem(GetDlgItem(form1, kIdPanel1), kIdButton3), BM_CLICK, 0, 0);
  HWND form2 = nullptr;
  Check(WaitFor([&] { return (form2 = VisibleWindowOf(kForm2Class, program)) != nullptr; }, 10),
        "Edit Dictionary opens the entry dialog");
  if (form2 == nullptr) return;
  HWND edit2 = GetDlgItem(form2, kIdEdit2);
  for (const char c : replacement) PostMessageA(edit2, WM_CHAR, static_cast<unsigned char>(c), 1);
  Check(WaitFor([&] { return Text(edit2) == replacement; }, 10), "typing the replacement");
  PostMessageA(GetDlgItem(form2, kIdOk), BM_CLICK, 0, 0);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "Ok closes the dialog");
}

int Summary() {
  std::printf("%d check(s) failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

// Ends the session as the system does: WM_QUERYENDSESSION, which the
// program must answer with yes, then WM_ENDSESSION, which must return within
// `milliseconds` (checked as `what`).
void EndSession(HWND form1, UINT milliseconds, const std::string& what) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(form1, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
  Check(answer == TRUE, "the program lets the session end");
  Check(SendMessageTimeoutA(form1, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                            milliseconds, &answer) != 0,
        what);
}

// The session ends while the program runs with an entry added: it answers
// WM_QUERYENDSESSION with yes and has saved "dic.txt" by the time it returns
// from WM_ENDSESSION, after which the system may end it without any more
// messages (the driver then terminates it, as the system would).
int RunSessionEnd(const char* programFile, const char* file, const std::string& key,
                  const std::string& replacement) {
  HANDLE program = nullptr;
  HWND form1 = StartAndWait(programFile, file, program);
  if (form1 == nullptr) {
    if (program != nullptr) TerminateProcess(program, 1);
    return 1;
  }
  AddEntry(program, form1, key, replacement);
  EndSession(form1, 20000, "the program takes the end of the session");
  TerminateProcess(program, 0);
  WaitForSingleObject(program, 10000);
  CloseHandle(program);
  return Summary();
}

// The session ends with a message due at exit ("dic.txt" cannot be read,
// which the start's error box said): WM_ENDSESSION returns at once, no box
// waits, the message is on standard error and the program ends by itself.
int RunSessionEndWithMessage(const char* programFile, const char* file, const char* errorsFile) {
  HANDLE program = Start(programFile, file, errorsFile);
  if (program == nullptr) {
    Check(false, "the program starts");
    return 1;
  }
  HWND box = nullptr;
  Check(WaitFor([&] { return (box = VisibleWindowOf(kDialogClass, program)) != nullptr; }, 60),
        "the start's error box opens");
  if (box != nullptr) PostMessageA(box, WM_COMMAND, IDOK, 0);
  HWND form1 = nullptr;
  Check(WaitFor([&] { return (form1 = VisibleWindowOf(kForm1Class, program)) != nullptr; }, 20),
        "the main window opens after the box");
  if (form1 == nullptr) {
    TerminateProcess(program, 1);
    return Summary();
  }
  EndSession(form1, 10000, "WM_ENDSESSION returns without waiting on a box");
  Check(VisibleWindowOf(kDialogClass, program) == nullptr, "no box is up");
  Check(EndsWithStatusZero(program), "the program ends by itself");
  const std::string errors = ReadFile(errorsFile);
  Check(errors.find("qem2txt: Dictionary not saved: cannot open file ") != std::string::npos,
        "the message is on standard error: " + errors);
  return Summary();
}

// Two instances on one dictionary, each adding its own entry, closed at the
// same moment: the script then finds both entries in "dic.txt".
int RunTwoInstances(const char* programFile, const char* file, const std::string& key1,
                    const std::string& replacement1, const std::string& key2,
                    const std::string& replacement2) {
  HANDLE first = nullptr;
  HANDLE second = nullptr;
  HWND form1 = StartAndWait(programFile, file, first);
  HWND other = form1 != nullptr ? StartAndWait(programFile, file, second) : nullptr;
  if (form1 == nullptr || other == nullptr) {
    for (HANDLE program : {first, second}) {
      if (program != nullptr) TerminateProcess(program, 1);
    }
    return 1;
  }
  AddEntry(first, form1, key1, replacement1);
  AddEntry(second, other, key2, replacement2);
  PostMessageA(form1, WM_CLOSE, 0, 0);
  PostMessageA(other, WM_CLOSE, 0, 0);
  Check(EndsWithStatusZero(first), "closing the first instance ends it");
  Check(EndsWithStatusZero(second), "closing the second instance ends it");
  return Summary();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--missing-file") {
    return RunWithMissingFile(argv[2], argv[3]);
  }
  if (argc == 6 && std::string(argv[1]) == "--end-session") {
    return RunSessionEnd(argv[2], argv[3], argv[4], argv[5]);
  }
  if (argc == 5 && std::string(argv[1]) == "--end-session-message") {
    return RunSessionEndWithMessage(argv[2], argv[3], argv[4]);
  }
  if (argc == 8 && std::string(argv[1]) == "--two-instances") {
    return RunTwoInstances(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  }
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: gui_driver EXPECTED-RESULT-FILE KEY REPLACEMENT PROGRAM FILE\n"
                 "       gui_driver --missing-file PROGRAM FILE\n"
                 "       gui_driver --end-session PROGRAM FILE KEY REPLACEMENT\n"
                 "       gui_driver --end-session-message PROGRAM FILE ERRORS-FILE\n"
                 "       gui_driver --two-instances PROGRAM FILE KEY1 REPLACEMENT1 KEY2 "
                 "REPLACEMENT2\n");
    return 2;
  }
  const std::string expected = ReadFile(argv[1]);
  const std::string key = argv[2];
  const std::string replacement = argv[3];
  HANDLE program = Start(argv[4], argv[5]);
  if (program == nullptr) {
    Check(false, "the program starts");
    return 1;
  }

  HWND form1 = nullptr;
  WaitFor([&] { return (form1 = VisibleWindow(kForm1Class)) != nullptr; }, 60);
  if (form1 == nullptr) {
    Check(false, "the main window opens");
    TerminateProcess(program, 1);
    return 1;
  }
  Check(Text(form1) == "QEM to TXT", "the main window's caption");
  HWND memo1 = GetDlgItem(form1, kIdMemo1);
  HWND memo2 = GetDlgItem(form1, kIdMemo2);
  HWND panel = GetDlgItem(form1, kIdPanel1);
  HWND reconvert = GetDlgItem(panel, kIdButton4);
  HWND editDictionary = GetDlgItem(panel, kIdButton3);
  Check(
      Text(reconvert) == "ReConvert (Ctrl-R)" && Text(editDictionary) == "Edit Dictionary (Ctrl-E)",
      "the action buttons' captions");
  {
    std::string report;
    const bool clear = CaptionsClearOnceDrawn(panel, report);
    Check(clear, "every caption clear of its button's edges:" + report);
  }
  Check(WaitFor([&] { return Text(memo2) == expected; }, 10),
        "the file named at start is converted");
  Check(WaitFor([&] { return FocusOf(form1) == memo1; }, 5),
        "at start the keyboard is on Memo1, the first in tab order");

  // Enter and Space on a focused push button press it: ReConvert, reached
  // from Memo1 backwards through Memo2 and Reload Dictionary.
  for (const WORD pressed : {WORD{VK_RETURN}, WORD{VK_SPACE}}) {
    SendMessageA(memo2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed by hand"));
    for (int i = 0; i < 3 && FocusOf(form1) != reconvert; ++i) Key(form1, VK_TAB, true);
    Check(FocusOf(form1) == reconvert, "Shift+Tab reaches ReConvert");
    Key(form1, pressed);
    Check(WaitFor([&] { return Text(memo2) == expected; }, 10),
          pressed == VK_RETURN ? "Enter on a focused button presses it"
                               : "Space on a focused button presses it");
  }
  for (int i = 0; i < 3 && FocusOf(form1) != memo1; ++i) Key(form1, VK_TAB);
  Check(FocusOf(form1) == memo1, "Tab comes round to Memo1");

  // Tab order: Memo1, the panel's buttons in the order 1, 2, 3, 4, 5, then Memo2.
  {
    const int order[] = {kIdButton1, kIdButton2, kIdButton3, kIdButton4, kIdButton5};
    HWND at = memo1;
    bool inOrder = true;
    for (const int id : order) {
      at = GetNextDlgTabItem(form1, at, FALSE);
      inOrder = inOrder && at == GetDlgItem(panel, id);
    }
    inOrder = inOrder && GetNextDlgTabItem(form1, at, FALSE) == memo2;
    Check(inOrder, "tab order");
  }

  // The splitter: Memo1 takes the width where the drag ends; Memo2 keeps 30
  // pixels; 30 pixels or less close Memo1.
  {
    HWND splitter = GetDlgItem(form1, kIdSplitter1);
    RECT client{};
    GetClientRect(form1, &client);
    const int widest = client.right - kSplitter1.width - kSplitterMinSize;
    struct Drag {
      int to, width;
    } drags[] = {{200, 200}, {client.right + 50, widest}, {31, 31}, {30, 0}, {300, 300}};
    bool ok = true;
    for (const Drag& drag : drags) {
      const int from = WidthOf(memo1);
      const int dx = drag.to - from;
      PostMessageA(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
      PostMessageA(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(1 + dx), 5));
      PostMessageA(splitter, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(1 + dx), 5));
      const bool done = WaitFor([&] { return WidthOf(memo1) == drag.width; }, 5);
      if (!done) std::printf("  drag to %d: Memo1 is %d wide\n", drag.to, WidthOf(memo1));
      ok = ok && done;
    }
    Check(ok, "splitter drags and the 30-pixel rules");
    Check(WidthOf(memo2) == client.right - 300 - kSplitter1.width, "Memo2 fills the rest");
  }

  // ReConvert rebuilds a result pane changed by hand, by its button and by Ctrl+R.
  SendMessageA(memo2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed by hand"));
  SendMessageA(reconvert, BM_CLICK, 0, 0);
  Check(WaitFor([&] { return Text(memo2) == expected; }, 10), "ReConvert button");
  SendMessageA(memo2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed again"));
  SetFocus(memo2);
  CtrlKey(form1, 'R');
  Check(WaitFor([&] { return Text(memo2) == expected; }, 10), "Ctrl+R with the focus anywhere");

  // Save under a name without extension: ".txt" is added, the result pane written byte for byte.
  PostMessageA(GetDlgItem(panel, kIdButton2), BM_CLICK, 0, 0);
  HWND saveDialog = nullptr;
  Check(WaitFor([&] { return (saveDialog = VisibleWindow(kDialogClass)) != nullptr; }, 10),
        "Save opens the save dialog");
  if (saveDialog != nullptr) {
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string typed = std::string(folder) + "\\saved";
    SendMessageA(GetDlgItem(saveDialog, kFileNameBox), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(typed.c_str()));
    PostMessageA(saveDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(saveDialog, IDOK)));
    Check(WaitFor([&] { return ReadFile((typed + ".txt").c_str()) == expected; }, 10),
          "the result pane is saved as saved.txt");
    Check(WaitFor([&] { return IsWindowEnabled(form1) != 0; }, 5), "the save dialog closes");
  }

  // A double-click on the pixels of a word selects the run of non-blanks
  // under the pointer without the blanks after it, as the Qt build does; on
  // "^info" Ctrl+E opens the edit form of its entry.
  {
    SendMessageA(memo1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("alpha ^info  x ^w/o"));
    struct Click {
      std::size_t index;
      int dx;
      const char* selected;
    } clicks[] = {{9, 2, "^info"}, {11, 1, "  "}, {15, 1, "^w/o"}, {1, 2, "alpha"}};
    for (const Click& click : clicks) {
      DoubleClickAt(memo1, CharacterPlace(memo1, click.index, click.dx));
      Check(Selection(memo1) == click.selected, std::string("a double-click selects \"") +
                                                    click.selected + "\": \"" + Selection(memo1) +
                                                    "\"");
    }
    DoubleClickAt(memo1, CharacterPlace(memo1, 6, 1));  // "^info" inside the line
    CtrlKey(form1, 'E');
    HWND form2 = nullptr;
    Check(WaitFor([&] { return (form2 = VisibleWindow(kForm2Class)) != nullptr; }, 10),
          "Ctrl+E after the double-click opens the entry dialog");
    if (form2 != nullptr) {
      HWND edit1 = GetDlgItem(form2, kIdEdit1);
      Check(Text(edit1) == "^info" && Text(GetDlgItem(form2, kIdEdit2)) == "information" &&
                (GetWindowLongA(edit1, GWL_STYLE) & ES_READONLY) != 0,
            "the double-clicked ^info opens the edit form of \"^info - information\"");
      PostMessageA(form2, WM_SYSCOMMAND, SC_CLOSE, 0);
      Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "the close box closes it");
      Check(WaitFor([&] { return IsWindowEnabled(form1) != 0; }, 5), "the main window is enabled");
    }
  }

  // Load through the open dialog: its filter with the first entry selected, no
  // read-only box; the file replaces the source pane and is converted at once.
  // Text put into the source pane from outside is what the next ReConvert converts.
  SendMessageA(memo1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("^FYI\r\nx"));
  SendMessageA(reconvert, BM_CLICK, 0, 0);
  Check(WaitFor([&] { return Text(memo2) == "for your information\r\nx\r\n"; }, 10),
        "ReConvert takes the source pane as it is now");

  SendMessageA(memo1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed by hand"));
  SendMessageA(memo2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("typed by hand"));
  PostMessageA(GetDlgItem(panel, kIdButton1), BM_CLICK, 0, 0);
  HWND openDialog = nullptr;
  Check(WaitFor([&] { return (openDialog = VisibleWindow(kDialogClass)) != nullptr; }, 10),
        "Load opens the open dialog");
  if (openDialog != nullptr) {
    HWND filter = GetDlgItem(openDialog, kFilterBox);
    Check(SendMessageA(filter, CB_GETCOUNT, 0, 0) == 3 &&
              SendMessageA(filter, CB_GETCURSEL, 0, 0) == 0,
          "three filters, the first one selected");
    HWND readOnly = GetDlgItem(openDialog, kReadOnlyBox);
    Check(readOnly == nullptr || !IsWindowVisible(readOnly), "no read-only box");
    SendMessageA(GetDlgItem(openDialog, kFileNameBox), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(argv[5]));
    PostMessageA(openDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(openDialog, IDOK)));
    Check(WaitFor([&] { return Text(memo2) == expected; }, 10),
          "the loaded file is converted at once");
    Check(Text(memo1) != "typed by hand", "the file replaces the source pane");
  }

  // The entry dialog in add mode, for the text selected in the source pane.
  const std::size_t at = Text(memo1).find(key);
  Check(at != std::string::npos, "the key is in the source pane");
  SendMessageA(memo1, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at + key.size()));
  PostMessageA(editDictionary, BM_CLICK, 0, 0);
  HWND form2 = nullptr;
  Check(WaitFor([&] { return (form2 = VisibleWindow(kForm2Class)) != nullptr; }, 10),
        "Edit Dictionary opens the entry dialog");
  if (form2 == nullptr) {
    TerminateProcess(program, 1);
    return 1;
  }
  HWND edit1 = GetDlgItem(form2, kIdEdit1);
  HWND edit2 = GetDlgItem(form2, kIdEdit2);
  Check(Text(form2) == "Form2", "the dialog's caption");
  Check(Text(edit1) == key, "the key field holds the selection");
  Check(Text(edit2).empty() && (GetWindowLongA(edit1, GWL_STYLE) & ES_READONLY) == 0,
        "add mode: empty replacement, editable key");
  Check(!IsWindowEnabled(form1), "the main window is disabled while the dialog is up");
  HWND ok = GetDlgItem(form2, kIdOk);
  HWND cancel = GetDlgItem(form2, kIdCancel);
  Check(WaitFor([&] { return FocusOf(form2) == edit1; }, 5),
        "add mode: the key field has the keyboard");
  Check(ShowsDefaultFrame(ok) && !ShowsDefaultFrame(cancel), "Ok is the default button");
  // Round the tab order and back to the fields: Ok is the default again.
  for (int i = 0; i < 4; ++i) Key(form2, VK_TAB);
  Check(FocusOf(form2) == edit1, "Tab runs Edit1, Edit2, Ok, Cancel and back");
  Check(ShowsDefaultFrame(ok) && !ShowsDefaultFrame(cancel), "Ok is the default again after Tab");
  // Enter on a focused Cancel cancels.
  for (int i = 0; i < 3; ++i) Key(form2, VK_TAB);
  Check(FocusOf(form2) == cancel && ShowsDefaultFrame(cancel) && !ShowsDefaultFrame(ok),
        "the focused Cancel shows the default frame");
  Key(form2, VK_RETURN);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "Enter on Cancel closes the dialog");
  Check(WaitFor([&] { return IsWindowEnabled(form1) != 0; }, 5), "the main window is enabled");
  Check(WaitFor([&] { return FocusOf(form1) == editDictionary; }, 5),
        "the keyboard goes back to the control that had it");
  PostMessageA(editDictionary, BM_CLICK, 0, 0);
  Check(WaitFor([&] { return IsWindowVisible(form2) != 0; }, 10), "the dialog opens again");
  Check(Text(edit2).empty(), "Cancel added nothing: add mode again");
  for (const char c : replacement) PostMessageA(edit2, WM_CHAR, static_cast<unsigned char>(c), 1);
  Check(WaitFor([&] { return Text(edit2) == replacement; }, 10),
        "typing into the replacement field");
  PostMessageA(edit2, WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageA(edit2, WM_KEYUP, VK_ESCAPE, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Check(IsWindowVisible(form2) != 0, "Escape does not close the dialog");
  PostMessageA(GetDlgItem(form2, kIdOk), BM_CLICK, 0, 0);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "Ok closes the dialog");
  Check(WaitFor([&] { return IsWindowEnabled(form1) != 0; }, 5),
        "the main window is enabled again");

  // The same selection again finds the new line: edit mode; the close box cancels.
  CtrlKey(form1, 'E');
  Check(WaitFor([&] { return VisibleWindow(kForm2Class) != nullptr; }, 10),
        "Ctrl+E opens the entry dialog");
  Check(Text(edit2) == replacement && (GetWindowLongA(edit1, GWL_STYLE) & ES_READONLY) != 0,
        "edit mode: the found replacement, read-only key");
  Check(WaitFor([&] { return FocusOf(form2) == edit2; }, 5),
        "edit mode: the keyboard is on the replacement field");
  {
    std::string report;
    const bool clear = CaptionsClearOnceDrawn(form2, report);
    Check(clear, "Ok and Cancel clear of their edges:" + report);
  }
  PostMessageA(form2, WM_SYSCOMMAND, SC_CLOSE, 0);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "the close box closes the dialog");

  // The dialog is never smaller than designed and comes back at its designed size.
  CtrlKey(form1, 'E');
  Check(WaitFor([&] { return IsWindowVisible(form2) != 0; }, 10), "Ctrl+E opens the dialog again");
  const auto designed = [&] {
    const SIZE size = OuterSize(form2);
    return size.cx == qem::design::kForm2.width && size.cy == qem::design::kForm2.height;
  };
  Check(designed(), "the dialog opens at its designed size");
  SetWindowPos(form2, nullptr, 0, 0, 100, 40, SWP_NOMOVE | SWP_NOZORDER);
  Check(OuterSize(form2).cx >= qem::design::kForm2.width &&
            OuterSize(form2).cy >= qem::design::kForm2.height,
        "the dialog cannot be made smaller than designed: " + std::to_string(OuterSize(form2).cx) +
            "x" + std::to_string(OuterSize(form2).cy));
  SetWindowPos(form2, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
  PostMessageA(form2, WM_SYSCOMMAND, SC_CLOSE, 0);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "the close box closes it");
  Check(WaitFor([&] { return IsWindowEnabled(form1) != 0; }, 5), "the main window is enabled");
  CtrlKey(form1, 'E');
  Check(WaitFor([&] { return IsWindowVisible(form2) != 0; }, 10), "and Ctrl+E opens it again");
  Check(designed(), "at its designed size after a resize");
  PostMessageA(form2, WM_SYSCOMMAND, SC_CLOSE, 0);
  Check(WaitFor([&] { return !IsWindowVisible(form2); }, 10), "the close box closes it again");

  PostMessageA(form1, WM_CLOSE, 0, 0);
  Check(EndsWithStatusZero(program), "closing the main window ends the program");
  std::printf("%d check(s) failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

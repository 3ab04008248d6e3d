#include "ui/win32/main_window.h"

#include <algorithm>

#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace qem::win32 {
namespace {

HWND CreateButton(HWND parent, const char* caption, const Box& box, int id) {
  return CreateControl(parent, "BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, 0, box, id);
}

// Ctrl+E runs Action1 and Ctrl+R runs Action2, whichever control has the focus.
HACCEL CreateActionShortcuts() {
  ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'E', kIdAction1},
      {FVIRTKEY | FCONTROL, 'R', kIdAction2},
  };
  return CreateAcceleratorTableA(keys, 2);
}

}  // namespace

void MainWindow::RegisterWindowClasses(HINSTANCE instance) {
  WNDCLASSEXA form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = WindowProc;
  form.hInstance = instance;
  form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  form.hIcon = LoadIconA(instance, "MAINICON");
  form.hIconSm =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), 0));
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = kForm1Class;
  RegisterClassExA(&form);

  WNDCLASSA panel{};
  panel.lpfnWndProc = PanelProc;
  panel.hInstance = instance;
  panel.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  panel.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  panel.lpszClassName = kPanelClass;
  RegisterClassA(&panel);

  Splitter::RegisterWindowClass(instance);
}

MainWindow::MainWindow(Form1Settings settings, ErrorBox& errors)
    : settings_(std::move(settings)),
      errors_(errors),
      splitter1_([this] { return maxMemo1Width(); },
                 [this](int width) {
                   memo1Width_ = width;
                   layout();
                 }),
      memo1Width_(kMemo1InitialWidth),
      openDialog1_(hwnd_),
      saveDialog1_(hwnd_) {
  actions_ = CreateActionShortcuts();
  // No WS_CLIPCHILDREN: the splitter's line is drawn over the panes.
  CreateWindowExA(WS_EX_CONTROLPARENT, kForm1Class, "QEM to TXT", WS_OVERLAPPEDWINDOW,
                  kForm1Box.left, kForm1Box.top, kForm1Box.width, kForm1Box.height, nullptr,
                  nullptr, GetModuleHandleA(nullptr), this);
  form_ = std::make_unique<TForm1>(
      Form1Controls{memo1_, memo2_, openDialog1_, saveDialog1_, screenCursor_}, settings_);
  run(&TForm1::FormCreate);
}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (actions_ != nullptr) DestroyAcceleratorTable(actions_);
}

int MainWindow::run() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    if (hwnd_ != nullptr && TranslateAcceleratorA(hwnd_, actions_, &message)) continue;
    if (hwnd_ != nullptr && IsDialogMessageA(hwnd_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void MainWindow::run(void (TForm1::*handler)()) {
  RunHandler(errors_, [&] { (form_.get()->*handler)(); });
}

//
// WindowProc: dispatches the main window's messages to the handlers below.
//
LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MainWindow* self = WindowObject<MainWindow>(hwnd, message, lParam);
  if (self != nullptr) {
    switch (message) {
      case WM_CREATE:
        self->OnCreate(hwnd);
        return 0;
      case WM_SIZE:
        self->OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
      case WM_COMMAND:
        self->OnCommand(LOWORD(wParam));
        return 0;
      case WM_SETCURSOR:
        if (self->OnSetCursor()) return TRUE;
        break;
      case WM_QUERYENDSESSION:
        return TRUE;  // no question asked, as at a close
      case WM_ENDSESSION:
        if (wParam != FALSE) self->OnEndSession();
        return 0;
      case WM_DESTROY:
        self->OnDestroy();
        return 0;
      case WM_NCDESTROY:
        self->hwnd_ = nullptr;
        break;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

//
// OnCreate: the controls, created in tab order: Memo1, Panel1 with
// Button1, Button2, Button3, Button4, Button5, then Memo2.
//
void MainWindow::OnCreate(HWND hwnd) {
  hwnd_ = hwnd;
  SetUiFont(hwnd);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  memo1_.attach(CreateControl(hwnd, "EDIT", "", kMemoStyle, WS_EX_CLIENTEDGE,
                              {0, kPanelHeight, kMemo1InitialWidth, 0}, kIdMemo1));
  PrepareMemo(memo1_.handle());

  panel_ = CreateWindowExA(
      WS_EX_CONTROLPARENT, kPanelClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, kPanelHeight, hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdPanel1)), instance, nullptr);
  CreateButton(panel_, "Load", kButton1Box, kIdButton1);
  button2_ = CreateButton(panel_, "Save", kButton2Box, kIdButton2);
  CreateButton(panel_, "Edit Dictionary (Ctrl-E)", kButton3Box, kIdButton3);
  CreateButton(panel_, "ReConvert (Ctrl-R)", kButton4Box, kIdButton4);
  CreateButton(panel_, "Reload Dictionary", kButton5Box, kIdButton5);

  memo2_.attach(CreateControl(hwnd, "EDIT", "", kMemoStyle, WS_EX_CLIENTEDGE,
                              {kMemo1InitialWidth + kSplitterWidth, kPanelHeight, 0, 0}, kIdMemo2));
  PrepareMemo(memo2_.handle());
  splitterWindow_ = splitter1_.create(hwnd, kIdSplitter1);
}

//
// OnSize: the panel spans the top, Button2 keeps to the right edge, Memo1
// keeps its width and Memo2 fills the rest.
//
void MainWindow::OnSize(int, int) { layout(); }

//
// OnCommand: buttons (forwarded by the panel) and shortcuts run their handlers.
//
void MainWindow::OnCommand(int id) {
  if (!form_) return;
  switch (id) {
    case kIdButton1:
      run(&TForm1::Button1Click);
      break;
    case kIdButton2:
      run(&TForm1::Button2Click);
      break;
    case kIdButton3:
    case kIdAction1:
      run(&TForm1::Action1Execute);
      break;
    case kIdButton4:
    case kIdAction2:
      run(&TForm1::Action2Execute);
      break;
    case kIdButton5:
      run(&TForm1::Button5Click);
      break;
  }
}

//
// OnSetCursor: the hourglass over every part of the window while busy.
//
bool MainWindow::OnSetCursor() {
  if (!HourglassCursor::IsBusy()) return false;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  return true;
}

//
// OnDestroy: FormDestroy saves the dictionary; then the program ends.
//
void MainWindow::OnDestroy() {
  if (form_) run(&TForm1::FormDestroy);
  PostQuitMessage(0);
}

//
// OnEndSession: the session ends and the process may go without its window
// being destroyed, so FormDestroy saves the dictionary now (once: OnDestroy
// then finds nothing left to save).
//
void MainWindow::OnEndSession() {
  if (form_) run(&TForm1::FormDestroy);
}

void MainWindow::layout() {
  if (hwnd_ == nullptr || memo2_.handle() == nullptr || splitterWindow_ == nullptr) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right;
  const int height = std::max(0, static_cast<int>(client.bottom) - kPanelHeight);
  const int memo1 = std::clamp(memo1Width_, 0, std::max(0, width - kSplitterWidth));
  HDWP moves = BeginDeferWindowPos(4);
  moves = DeferWindowPos(moves, panel_, nullptr, 0, 0, width, kPanelHeight, SWP_NOZORDER);
  moves =
      DeferWindowPos(moves, memo1_.handle(), nullptr, 0, kPanelHeight, memo1, height, SWP_NOZORDER);
  moves = DeferWindowPos(moves, splitterWindow_, nullptr, memo1, kPanelHeight, kSplitterWidth,
                         height, SWP_NOZORDER);
  moves = DeferWindowPos(moves, memo2_.handle(), nullptr, memo1 + kSplitterWidth, kPanelHeight,
                         std::max(0, width - memo1 - kSplitterWidth), height, SWP_NOZORDER);
  EndDeferWindowPos(moves);
  SetWindowPos(button2_, nullptr, width - kButton2RightGap, kButton2Box.top, 0, 0,
               SWP_NOZORDER | SWP_NOSIZE);
  InvalidateRect(panel_, nullptr, TRUE);
}

int MainWindow::clientWidth() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return client.right;
}

int MainWindow::maxMemo1Width() const { return clientWidth() - kSplitterWidth - kSplitterMinSize; }

//
// PanelProc: the panel strip passes its buttons' clicks to the main window
// and draws a raised edge.
//
LRESULT CALLBACK MainWindow::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return SendMessageA(GetParent(hwnd), WM_COMMAND, wParam, lParam);
    case WM_PAINT:
      OnPanelPaint(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void MainWindow::OnPanelPaint(HWND panel) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(panel, &paint);
  RECT rect{};
  GetClientRect(panel, &rect);
  DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
  EndPaint(panel, &paint);
}

}  // namespace qem::win32

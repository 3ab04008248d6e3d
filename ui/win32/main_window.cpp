#include "ui/win32/main_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/win32/layout.h"
#include "ui/win32/window_support.h"

namespace qem::win32 {
namespace {

// The actions' shortcuts (Ctrl and a key), whichever control has the focus.
HACCEL CreateActionShortcuts() {
  std::vector<ACCEL> keys;
  for (const design::Component& component : kForm1Design) {
    if (component.kind != design::Kind::Action) continue;
    keys.push_back({FVIRTKEY | FCONTROL, static_cast<WORD>(component.ctrlKey),
                    static_cast<WORD>(IdOf(kForm1Ids, component.name))});
  }
  return CreateAcceleratorTableA(keys.data(), static_cast<int>(keys.size()));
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

MainWindow::MainWindow(Form1Settings settings, QuitAwareErrorDisplay& errors)
    : settings_(std::move(settings)),
      errors_(errors),
      splitter1_([this] { return maxMemo1Width(); },
                 [this](int width) {
                   memo1Width_ = width;
                   layout();
                 }),
      memo1Width_(kMemo1.width),
      openDialog1_(hwnd_),
      saveDialog1_(hwnd_) {
  actions_ = CreateActionShortcuts();
  // No WS_CLIPCHILDREN: the splitter's line is drawn over the panes.
  const Box box = OuterBoxOf(design::kForm1);
  CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kForm1Class,
                  std::string(design::kForm1.caption).c_str(), WS_OVERLAPPEDWINDOW, box.left,
                  box.top, box.width, box.height, nullptr, nullptr, GetModuleHandleA(nullptr),
                  this);
  form_ = std::make_unique<TForm1>(
      Form1Controls{memo1_, memo2_, openDialog1_, saveDialog1_, screenCursor_, errors_}, settings_);
  run(&TForm1::FormCreate);
}

MainWindow::~MainWindow() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (actions_ != nullptr) DestroyAcceleratorTable(actions_);
}

int MainWindow::run() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  // The first control in tab order takes the keyboard, not the window.
  if (GetActiveWindow() == hwnd_) SetFocus(memo1_.handle());
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    if (hwnd_ != nullptr && TranslateAcceleratorA(hwnd_, actions_, &message)) continue;
    if (hwnd_ != nullptr && PressFocusedButtonOnEnter(hwnd_, message)) continue;
    if (hwnd_ != nullptr && IsDialogMessageA(hwnd_, &message)) {
      ShowDefaultButton(hwnd_, nullptr);
      continue;
    }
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
      case WM_ACTIVATE:
        self->OnActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
        return 0;
      case WM_DROPFILES:
        self->OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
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
// OnCreate: the controls, created in the designed tab order (the order of
// creation is the order Tab follows): Memo1, Panel1 with its buttons, Memo2;
// then the splitter, which is no tab stop.
//
void MainWindow::OnCreate(HWND hwnd) {
  hwnd_ = hwnd;
  SetUiFont(hwnd);
  for (const design::Component* child : design::TabOrderOf(kForm1Design, design::kForm1.name)) {
    if (child->kind == design::Kind::Panel) {
      createPanel(*child);
    } else {
      createMemo(*child);
    }
  }
  splitterWindow_ = splitter1_.create(hwnd, kIdSplitter1);
}

void MainWindow::createMemo(const design::Component& design) {
  EditPane& memo = design.name == kMemo1.name ? memo1_ : memo2_;
  memo.attach(CreateControl(hwnd_, "EDIT", "", kMemoStyle, WS_EX_CLIENTEDGE, BoxOf(design),
                            IdOf(kForm1Ids, design.name)));
  PrepareMemo(memo.handle(), settings_.codePage);
}

void MainWindow::createPanel(const design::Component& design) {
  panel_ =
      CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, "", WS_CHILD | WS_VISIBLE, design.left,
                      design.top, design.width, design.height, hwnd_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(kForm1Ids, design.name))),
                      GetModuleHandleA(nullptr), nullptr);
  for (const design::Component* button : design::TabOrderOf(kForm1Design, design.name)) {
    CreateControl(panel_, "BUTTON", std::string(design::CaptionOf(kForm1Design, *button)).c_str(),
                  WS_TABSTOP | BS_PUSHBUTTON, 0, BoxOf(*button), IdOf(kForm1Ids, button->name));
  }
  button2_ = GetDlgItem(panel_, kIdButton2);
}

//
// OnSize: the panel spans the top, Button2 keeps to the right edge, Memo1
// keeps its width and Memo2 fills the rest (the design's alignments).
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
// OnActivate: the control that had the keyboard gets it back when the window
// is active again (after the entry dialog, a file dialog or another
// program); at first that is Memo1, the first in tab order.
//
void MainWindow::OnActivate(bool active, bool minimized) {
  if (!active) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd_, focus)) lastFocus_ = focus;
    return;
  }
  if (minimized) return;
  HWND target = lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)
                    ? lastFocus_
                    : memo1_.handle();
  if (target != nullptr) SetFocus(target);
}

//
// OnDropFiles: a file dropped on the window loads as Load does once a file
// is chosen; of several, the first.
//
void MainWindow::OnDropFiles(HDROP drop) {
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  std::string fileName(length + 1, '\0');
  fileName.resize(DragQueryFileA(drop, 0, fileName.data(), length + 1));
  DragFinish(drop);
  if (fileName.empty() || !form_) return;
  SetForegroundWindow(hwnd_);
  RunHandler(errors_, [&] { form_->LoadSourceFile(fileName); });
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
// then finds nothing left to save). No one may be there to close a box, and
// one would hold up the end of the session: what the save has to say goes
// to standard error. Then the program ends by itself.
//
void MainWindow::OnEndSession() {
  errors_.quitRequested();
  if (form_) run(&TForm1::FormDestroy);
  PostQuitMessage(0);
}

void MainWindow::layout() {
  if (hwnd_ == nullptr || memo2_.handle() == nullptr || splitterWindow_ == nullptr) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right;
  const int top = kPanel1.height;
  const int height = std::max(0, static_cast<int>(client.bottom) - top);
  const int splitter = kSplitter1.width;
  const int memo1 = std::clamp(memo1Width_, 0, std::max(0, width - splitter));
  HDWP moves = BeginDeferWindowPos(4);
  moves = DeferWindowPos(moves, panel_, nullptr, 0, 0, width, top, SWP_NOZORDER);
  moves = DeferWindowPos(moves, memo1_.handle(), nullptr, 0, top, memo1, height, SWP_NOZORDER);
  moves =
      DeferWindowPos(moves, splitterWindow_, nullptr, memo1, top, splitter, height, SWP_NOZORDER);
  moves = DeferWindowPos(moves, memo2_.handle(), nullptr, memo1 + splitter, top,
                         std::max(0, width - memo1 - splitter), height, SWP_NOZORDER);
  EndDeferWindowPos(moves);
  SetWindowPos(button2_, nullptr, design::LeftIn(kButton2, width, kPanel1.width), kButton2.top, 0,
               0, SWP_NOZORDER | SWP_NOSIZE);
  InvalidateRect(panel_, nullptr, TRUE);
}

int MainWindow::clientWidth() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return client.right;
}

int MainWindow::maxMemo1Width() const {
  return clientWidth() - kSplitter1.width - kSplitterMinSize;
}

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

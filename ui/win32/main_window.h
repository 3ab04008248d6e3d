#pragma once
// The main window (Form1) with native controls: the panel strip with the
// five buttons, the two panes and the splitter between them, the Ctrl+E and
// Ctrl+R shortcuts, and the handlers of TForm1 behind them.

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "ui/convert.h"
#include "ui/quit_aware_display.h"
#include "ui/win32/common_dialogs.h"
#include "ui/win32/edit_controls.h"
#include "ui/win32/splitter.h"
#include "ui/window_design.h"

namespace qem::win32 {

class MainWindow {
 public:
  static void RegisterWindowClasses(HINSTANCE instance);

  // Creates the window hidden with its controls, then runs FormCreate.
  // `errors` shows the error box, or writes to standard error once the
  // session ends (OnEndSession).
  MainWindow(Form1Settings settings, QuitAwareErrorDisplay& errors);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return hwnd_; }
  TForm1& form() { return *form_; }

  // Runs the message loop until the window is closed and destroyed.
  int run();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreate(HWND hwnd);
  void OnSize(int width, int height);
  void OnCommand(int id);
  bool OnSetCursor();
  void OnActivate(bool active, bool minimized);
  void OnDropFiles(HDROP drop);
  void OnDestroy();
  void OnEndSession();
  static void OnPanelPaint(HWND panel);
  void createMemo(const design::Component& design);
  void createPanel(const design::Component& design);

  void layout();
  int clientWidth() const;
  int maxMemo1Width() const;
  void run(void (TForm1::*handler)());

  Form1Settings settings_;
  QuitAwareErrorDisplay& errors_;
  HWND hwnd_ = nullptr;
  HWND panel_ = nullptr;
  HWND button2_ = nullptr;
  EditPane memo1_;
  EditPane memo2_;
  Splitter splitter1_;
  HWND splitterWindow_ = nullptr;
  int memo1Width_;
  OpenFileChooser openDialog1_;
  SaveFileChooser saveDialog1_;
  HourglassCursor screenCursor_;
  HACCEL actions_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control that had the keyboard before a deactivation
  std::unique_ptr<TForm1> form_;
};

}  // namespace qem::win32

#pragma once
// Places, sizes and control identifiers of the two windows, in pixels at 96
// pixels per inch, as the windows were designed.

#include <windows.h>

#include "ui/splitter_rule.h"

namespace qem::win32 {

struct Box {
  int left, top, width, height;
};

// The main window (TForm1), outer size.
inline constexpr Box kForm1Box{100, 77, 882, 628};
inline constexpr int kPanelHeight = 41;
inline constexpr int kMemo1InitialWidth = 425;
inline constexpr int kSplitterWidth = 3;
inline constexpr int kSplitterMinSize = kMinPaneWidth;
// Button2 keeps its distance from the panel's right edge (874 - 789).
inline constexpr int kButton2RightGap = 85;

inline constexpr Box kButton1Box{8, 8, 75, 25};
inline constexpr Box kButton2Box{789, 8, 75, 25};
inline constexpr Box kButton3Box{88, 8, 113, 25};
inline constexpr Box kButton4Box{208, 8, 97, 25};
inline constexpr Box kButton5Box{336, 8, 97, 25};

// The entry dialog (TForm2), outer size.
inline constexpr Box kForm2Box{209, 77, 340, 139};
inline constexpr Box kLabel1Box{16, 8, 0, 13};  // width from its caption
inline constexpr Box kLabel2Box{176, 8, 0, 13};
inline constexpr Box kEdit1Box{16, 32, 137, 21};
inline constexpr Box kEdit2Box{176, 32, 137, 21};
inline constexpr Box kOkBox{64, 72, 75, 25};
inline constexpr Box kCancelBox{192, 72, 75, 25};

// Control identifiers. The test driver finds the controls by them.
enum ControlId : int {
  kIdMemo1 = 101,
  kIdMemo2 = 102,
  kIdPanel1 = 103,
  kIdSplitter1 = 104,
  kIdButton1 = 111,  // Load
  kIdButton2 = 112,  // Save
  kIdButton3 = 113,  // Action1, Edit Dictionary
  kIdButton4 = 114,  // Action2, ReConvert
  kIdButton5 = 115,  // Reload Dictionary
  kIdAction1 = 201,  // Ctrl+E
  kIdAction2 = 202,  // Ctrl+R
  kIdLabel1 = 301,
  kIdLabel2 = 302,
  kIdEdit1 = 303,
  kIdEdit2 = 304,
  kIdOk = IDOK,     // Enter in the dialog presses the button with this identifier
  kIdCancel = 305,  // not IDCANCEL: Escape must not press it
};

// The window classes; the test driver finds the windows by them.
inline constexpr const char* kForm1Class = "TForm1";
inline constexpr const char* kForm2Class = "TForm2";
inline constexpr const char* kPanelClass = "TPanel";
inline constexpr const char* kSplitterClass = "TSplitter";

}  // namespace qem::win32

#pragma once
// The windows' design (ui/window_design.h) in the terms of the Windows API,
// and the control identifiers and window classes the test driver finds the
// controls by.

#include <windows.h>

#include <span>
#include <string_view>

#include "ui/splitter_rule.h"
#include "ui/window_design.h"

namespace qem::win32 {

struct Box {
  int left, top, width, height;
};

constexpr Box BoxOf(const design::Component& c) { return {c.left, c.top, c.width, c.height}; }
constexpr Box OuterBoxOf(const design::Form& form) {
  return {form.left, form.top, form.width, form.height};
}

inline constexpr std::span<const design::Component> kForm1Design = design::kForm1Components;
inline constexpr std::span<const design::Component> kForm2Design = design::kForm2Components;

// The main window (TForm1).
inline constexpr const design::Component& kPanel1 = design::Find(kForm1Design, "Panel1");
inline constexpr const design::Component& kMemo1 = design::Find(kForm1Design, "Memo1");
inline constexpr const design::Component& kMemo2 = design::Find(kForm1Design, "Memo2");
inline constexpr const design::Component& kSplitter1 = design::Find(kForm1Design, "Splitter1");
inline constexpr const design::Component& kButton2 = design::Find(kForm1Design, "Button2");
inline constexpr int kSplitterMinSize = kMinPaneWidth;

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

// The identifier of each designed control, by the control's name.
struct NamedId {
  std::string_view name;
  int id;
};
inline constexpr NamedId kForm1Ids[] = {
    {"Memo1", kIdMemo1},         {"Memo2", kIdMemo2},     {"Panel1", kIdPanel1},
    {"Splitter1", kIdSplitter1}, {"Button1", kIdButton1}, {"Button2", kIdButton2},
    {"Button3", kIdButton3},     {"Button4", kIdButton4}, {"Button5", kIdButton5},
    {"Action1", kIdAction1},     {"Action2", kIdAction2},
};
inline constexpr NamedId kForm2Ids[] = {
    {"Label1", kIdLabel1}, {"Label2", kIdLabel2}, {"Edit1", kIdEdit1},
    {"Edit2", kIdEdit2},   {"Button1", kIdOk},    {"Button2", kIdCancel},
};

constexpr int IdOf(std::span<const NamedId> ids, std::string_view name) {
  for (const NamedId& entry : ids) {
    if (entry.name == name) return entry.id;
  }
  throw "no such control";
}

// The window classes; the test driver finds the windows by them.
inline constexpr const char* kForm1Class = "TForm1";
inline constexpr const char* kForm2Class = "TForm2";
inline constexpr const char* kPanelClass = "TPanel";
inline constexpr const char* kSplitterClass = "TSplitter";

}  // namespace qem::win32

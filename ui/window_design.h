#pragma once
// The design of the two windows, free of any toolkit: each form's place,
// size and caption, and each component's name, kind, parent, place, size,
// caption, alignment, anchors and tab index, in pixels at 96 pixels per
// inch. The Qt and Win32 bindings build their windows from these tables, so
// a caption, a size or the tab order changes here and nowhere else.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qem::design {

enum class Kind { Panel, Button, Memo, Splitter, Label, Edit, Action };

// How a control follows its parent's client area as the parent is resized.
enum class Align {
  None,    // stays where it was placed (see its anchors)
  Top,     // spans the top of the parent at its height
  Left,    // spans the height left below the Top ones, at its width, from the left
  Client,  // fills what is left
};

// The parent's edges a control keeps its distance to.
enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
inline constexpr unsigned kTopLeft = kTop | kLeft;
inline constexpr unsigned kTopRight = kTop | kRight;

inline constexpr int kNoTabStop = -1;

struct Form {
  std::string_view name;  // the object name; the window class adds a "T"
  std::string_view caption;
  int left, top;
  int width, height;              // outer size, frame and caption included
  int clientWidth, clientHeight;  // the client area of that outer size
};

struct Component {
  std::string_view name;
  Kind kind;
  std::string_view parent;  // a form's name or a panel's
  int left = 0, top = 0;
  int width = 0, height = 0;   // a label is as wide as its caption
  std::string_view caption{};  // a button with an action shows the action's caption
  Align align = Align::None;
  unsigned anchors = kTopLeft;
  int tabIndex = kNoTabStop;  // the order among the parent's children
  std::string_view action{};  // the action a button runs
  char ctrlKey = 0;           // an action's shortcut: Ctrl and this key
  bool isDefault = false;     // Enter in the form presses it
};

// Every control of both windows, the panes included, uses this font.
struct Font {
  std::string_view family;
  int points;
};
inline constexpr Font kWindowFont{"MS Sans Serif", 8};
// The font's height in pixels at 96 pixels per inch, rounded: 11 for 8 points.
inline constexpr int kWindowFontPixels = (kWindowFont.points * 96 + 36) / 72;

// The main window: the panel strip with the five buttons on top, the source
// pane (Memo1) on the left, the splitter, the result pane (Memo2) filling
// the rest; the two actions with their shortcuts.
inline constexpr Form kForm1{"Form1", "QEM to TXT", 100, 77, 882, 628, 874, 601};

// clang-format off
inline constexpr Component kForm1Components[] = {
    {.name = "Memo1", .kind = Kind::Memo, .parent = "Form1", .top = 41, .width = 425, .height = 560, .align = Align::Left, .tabIndex = 0},
    {.name = "Panel1", .kind = Kind::Panel, .parent = "Form1", .width = 874, .height = 41, .align = Align::Top, .tabIndex = 1},
    {.name = "Button1", .kind = Kind::Button, .parent = "Panel1", .left = 8, .top = 8, .width = 75, .height = 25, .caption = "Load", .tabIndex = 0},
    {.name = "Button2", .kind = Kind::Button, .parent = "Panel1", .left = 789, .top = 8, .width = 75, .height = 25, .caption = "Save", .anchors = kTopRight, .tabIndex = 1},
    {.name = "Button3", .kind = Kind::Button, .parent = "Panel1", .left = 88, .top = 8, .width = 113, .height = 25, .tabIndex = 2, .action = "Action1"},
    {.name = "Button4", .kind = Kind::Button, .parent = "Panel1", .left = 208, .top = 8, .width = 97, .height = 25, .tabIndex = 3, .action = "Action2"},
    {.name = "Button5", .kind = Kind::Button, .parent = "Panel1", .left = 336, .top = 8, .width = 97, .height = 25, .caption = "Reload Dictionary", .tabIndex = 4},
    {.name = "Memo2", .kind = Kind::Memo, .parent = "Form1", .left = 428, .top = 41, .width = 446, .height = 560, .align = Align::Client, .tabIndex = 2},
    {.name = "Splitter1", .kind = Kind::Splitter, .parent = "Form1", .left = 425, .top = 41, .width = 3, .height = 560, .align = Align::Left},
    {.name = "Action1", .kind = Kind::Action, .parent = "Form1", .caption = "Edit Dictionary (Ctrl-E)", .ctrlKey = 'E'},
    {.name = "Action2", .kind = Kind::Action, .parent = "Form1", .caption = "ReConvert (Ctrl-R)", .ctrlKey = 'R'},
};
// clang-format on

// The entry dialog: the key and the replacement side by side, Ok and Cancel.
// Ok is the default button; no button answers Escape.
inline constexpr Form kForm2{"Form2", "Form2", 209, 77, 340, 139, 332, 112};

// clang-format off
inline constexpr Component kForm2Components[] = {
    {.name = "Label1", .kind = Kind::Label, .parent = "Form2", .left = 16, .top = 8, .height = 13, .caption = "QEM string"},
    {.name = "Label2", .kind = Kind::Label, .parent = "Form2", .left = 176, .top = 8, .height = 13, .caption = "Text string"},
    {.name = "Edit1", .kind = Kind::Edit, .parent = "Form2", .left = 16, .top = 32, .width = 137, .height = 21, .tabIndex = 0},
    {.name = "Edit2", .kind = Kind::Edit, .parent = "Form2", .left = 176, .top = 32, .width = 137, .height = 21, .tabIndex = 1},
    {.name = "Button1", .kind = Kind::Button, .parent = "Form2", .left = 64, .top = 72, .width = 75, .height = 25, .caption = "Ok", .tabIndex = 2, .isDefault = true},
    {.name = "Button2", .kind = Kind::Button, .parent = "Form2", .left = 192, .top = 72, .width = 75, .height = 25, .caption = "Cancel", .tabIndex = 3},
};
// clang-format on

// The component called `name`; a name that is not there does not compile
// where the lookup is constant.
constexpr const Component& Find(std::span<const Component> table, std::string_view name) {
  for (const Component& component : table) {
    if (component.name == name) return component;
  }
  throw "no such component";
}

// A button's caption: its action's where it runs one.
constexpr std::string_view CaptionOf(std::span<const Component> table, const Component& c) {
  return c.action.empty() ? c.caption : Find(table, c.action).caption;
}

// The left edge of `c` in a parent now `parentWidth` wide that was designed
// `designWidth` wide: a control anchored right only keeps its distance to
// the right edge.
constexpr int LeftIn(const Component& c, int parentWidth, int designWidth) {
  const bool rightOnly = (c.anchors & kRight) != 0 && (c.anchors & kLeft) == 0;
  return rightOnly ? parentWidth - (designWidth - c.left) : c.left;
}

// The tab stops of a form in the order Tab moves through them: the form's
// children by tab index, a panel's children in the panel's place.
std::vector<const Component*> TabStops(std::span<const Component> table, std::string_view form);

// The children of `parent` that are tab stops, by tab index.
std::vector<const Component*> TabOrderOf(std::span<const Component> table, std::string_view parent);

}  // namespace qem::design

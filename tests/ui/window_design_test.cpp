/*
 * Checks the design tables of the two forms and the functions that read them: tab order, captions,
 * anchoring and font size. The expected values are written out by hand, so a deliberate change to
 * the design has to be made here as well.
 */
#include "ui/window_design.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qem::design {
namespace {

std::vector<std::string> Names(const std::vector<const Component*>& components) {
  std::vector<std::string> names;
  for (const Component* c : components) names.emplace_back(c->name);
  return names;
}

// TabStops goes down into containers: Panel1 is not a stop itself, and its five buttons take its
// place between Memo1 and Memo2. TabOrderOf stays on one level and lists Panel1 as such.
TEST(WindowDesign, TabFollowsTheDesignedOrderThroughThePanel) {
  EXPECT_EQ(Names(TabStops(kForm1Components, kForm1.name)),
            (std::vector<std::string>{"Memo1", "Button1", "Button2", "Button3", "Button4",
                                      "Button5", "Memo2"}));
  EXPECT_EQ(Names(TabStops(kForm2Components, kForm2.name)),
            (std::vector<std::string>{"Edit1", "Edit2", "Button1", "Button2"}));
  EXPECT_EQ(Names(TabOrderOf(kForm1Components, kForm1.name)),
            (std::vector<std::string>{"Memo1", "Panel1", "Memo2"}));
}

// What an edit of the tables could break: a name used twice, a parent that is
// not there, an action that is not there, panes that no longer tile the form.
TEST(WindowDesign, TablesHoldTogether) {
  struct FormTable {
    const Form& form;
    std::span<const Component> table;
  } forms[] = {{kForm1, kForm1Components}, {kForm2, kForm2Components}};
  for (const FormTable& f : forms) {
    SCOPED_TRACE(std::string(f.form.name));
    // Starting with the form's own name lets top-level components name it as their parent, and
    // makes a component that reuses it fail as a duplicate.
    std::set<std::string_view> names{f.form.name};
    // All names go in before any parent is looked up, so a component may stand before its parent
    // in the table.
    for (const Component& c : f.table) EXPECT_TRUE(names.insert(c.name).second) << c.name;
    for (const Component& c : f.table) {
      EXPECT_TRUE(names.count(c.parent)) << c.name;
      if (!c.action.empty()) {
        EXPECT_EQ(Find(f.table, c.action).kind, Kind::Action) << c.name;
      }
    }
    EXPECT_LT(f.form.clientWidth, f.form.width);
    EXPECT_LT(f.form.clientHeight, f.form.height);
  }
  const Component& panel = Find(kForm1Components, "Panel1");
  const Component& memo1 = Find(kForm1Components, "Memo1");
  const Component& splitter = Find(kForm1Components, "Splitter1");
  const Component& memo2 = Find(kForm1Components, "Memo2");
  EXPECT_EQ(panel.width, kForm1.clientWidth);
  // Together with the two left edges below, this leaves neither a gap nor an overlap across the
  // form; the loop does the same for the height under the panel.
  EXPECT_EQ(memo1.width + splitter.width + memo2.width, kForm1.clientWidth);
  EXPECT_EQ(splitter.left, memo1.left + memo1.width);
  EXPECT_EQ(memo2.left, splitter.left + splitter.width);
  for (const Component* pane : {&memo1, &splitter, &memo2}) {
    EXPECT_EQ(pane->top, panel.height);
    EXPECT_EQ(pane->top + pane->height, kForm1.clientHeight);
  }
}

TEST(WindowDesign, ButtonsShowTheirActionsCaption) {
  EXPECT_EQ(CaptionOf(kForm1Components, Find(kForm1Components, "Button3")),
            "Edit Dictionary (Ctrl-E)");
  EXPECT_EQ(CaptionOf(kForm1Components, Find(kForm1Components, "Button4")), "ReConvert (Ctrl-R)");
  EXPECT_EQ(CaptionOf(kForm1Components, Find(kForm1Components, "Button1")), "Load");
}

// Button2 ends up moved by the change in width: designed at 789 in 874, it keeps 874 - 789 = 85
// pixels from its left side to the edge, so in 500 it sits at 500 - 85 = 415. Button1 is not
// anchored to the right and stays at 8.
TEST(WindowDesign, ARightAnchoredControlKeepsItsDistanceToTheRightEdge) {
  const Component& save = Find(kForm1Components, "Button2");
  const Component& load = Find(kForm1Components, "Button1");
  EXPECT_EQ(LeftIn(save, 874, 874), 789);
  EXPECT_EQ(LeftIn(save, 500, 874), 415);
  EXPECT_EQ(LeftIn(load, 500, 874), 8);
}

// At 96 pixels to the inch, 8 points are 8 * 96 / 72 = 10.67 pixels, which rounds to 11.
TEST(WindowDesign, FontIsElevenPixelsForEightPoints) { EXPECT_EQ(kWindowFontPixels, 11); }

}  // namespace
}  // namespace qem::design

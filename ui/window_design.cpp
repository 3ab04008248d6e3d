/*
 * Turns a flat component table into tab sequences: TabOrderOf picks and sorts one parent's
 * children, and TabStops flattens nested panels by calling itself. The results point into the
 * table, which must outlive them.
 */
#include "ui/window_design.h"

#include <algorithm>

namespace qem::design {

std::vector<const Component*> TabOrderOf(std::span<const Component> table,
                                         std::string_view parent) {
  std::vector<const Component*> children;
  for (const Component& component : table) {
    if (component.parent == parent && component.tabIndex != kNoTabStop) {
      children.push_back(&component);
    }
  }
  // Equal indices keep their table order.
  std::stable_sort(children.begin(), children.end(), [](const Component* a, const Component* b) {
    return a->tabIndex < b->tabIndex;
  });
  return children;
}

std::vector<const Component*> TabStops(std::span<const Component> table, std::string_view form) {
  std::vector<const Component*> stops;
  for (const Component* child : TabOrderOf(table, form)) {
    if (child->kind == Kind::Panel) {
      // For Form1 this yields Memo1, Button1 to Button5, then Memo2; the panel itself is left out.
      const std::vector<const Component*> inner = TabStops(table, child->name);
      stops.insert(stops.end(), inner.begin(), inner.end());
    } else {
      stops.push_back(child);
    }
  }
  return stops;
}

}  // namespace qem::design

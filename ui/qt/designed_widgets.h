#pragma once
// Helpers that apply the windows' design (ui/window_design.h) to Qt widgets.

#include <QString>
#include <span>
#include <string_view>

#include "ui/window_design.h"

class QWidget;

namespace qem::qt {

// A design text (ASCII) as a QString.
QString DesignText(std::string_view text);

// Gives `widget` the component's object name, place and size.
void PlaceAsDesigned(QWidget& widget, const design::Component& component);

// Chains the form's tab stops in the designed order; returns the first.
QWidget* SetDesignedTabOrder(QWidget& form, std::span<const design::Component> table);

}  // namespace qem::qt

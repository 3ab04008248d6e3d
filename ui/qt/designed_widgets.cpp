/*
 * Copies the design table's names, places and tab order onto Qt widgets. Object names must be set
 * before SetDesignedTabOrder runs, because it finds the widgets by name.
 */
#include "ui/qt/designed_widgets.h"

#include <QWidget>

namespace qem::qt {

QString DesignText(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void PlaceAsDesigned(QWidget& widget, const design::Component& component) {
  widget.setObjectName(DesignText(component.name));
  widget.setGeometry(component.left, component.top, component.width, component.height);
}

QWidget* SetDesignedTabOrder(QWidget& form, std::span<const design::Component> table) {
  QWidget* first = nullptr;
  QWidget* previous = nullptr;
  for (const design::Component* stop : design::TabStops(table, form.objectName().toStdString())) {
    auto* widget = form.findChild<QWidget*>(DesignText(stop->name));
    // Stops are linked in pairs: A, B, C gives the calls (A, B) and (B, C). Without any stop the
    // function returns null.
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    if (first == nullptr) first = widget;
    previous = widget;
  }
  return first;
}

}  // namespace qem::qt

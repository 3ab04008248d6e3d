/*
 * Keeps the bytes last set next to the text the widget made of them, and converts the widget's
 * text back only when it differs.
 */
#include "ui/qt/qt_line_edit.h"

#include "ui/qt/qt_text.h"

namespace qem::qt {

std::string QtLineEdit::text() const {
  const QString shown = edit_.text();
  if (shown == setDisplay_) return setBytes_;
  return FromQString(shown, codePage_);
}

void QtLineEdit::setText(std::string_view bytes) {
  setBytes_ = bytes;
  edit_.setText(ToQString(bytes, codePage_));
  setDisplay_ = edit_.text();  // as the widget keeps it
  edit_.setCursorPosition(0);
}

void QtLineEdit::setReadOnly(bool readOnly) {
  edit_.setReadOnly(readOnly);
  QPalette palette = edit_.palette();
  // Colours come from the parent, because the edit's own Base may still hold the read-only colour
  // of an earlier call.
  const QPalette standard = edit_.parentWidget() ? edit_.parentWidget()->palette() : QPalette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base,
                     standard.color(group, readOnly ? QPalette::Window : QPalette::Base));
  }
  edit_.setPalette(palette);
}

}  // namespace qem::qt

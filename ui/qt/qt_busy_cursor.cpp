#include "ui/qt/qt_busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace qem::qt {

void QtBusyCursor::showBusy() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++shown_;
}

void QtBusyCursor::showDefault() noexcept {
  while (shown_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --shown_;
  }
}

}  // namespace qem::qt

/*
 * Puts wait cursors on the application's override stack and counts them in shown_, so that
 * showDefault takes off as many as showBusy put on.
 */
#include "ui/qt/qt_busy_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace qem::qt {

void QtBusyCursor::showBusy() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++shown_;
  sinceEvents_.invalidate();
}

void QtBusyCursor::stillBusy() {
  constexpr qint64 kEveryMilliseconds = 50;
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEveryMilliseconds) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Restarted after the events are handled, so the time they took is not part of the 50 ms.
  sinceEvents_.start();
}

void QtBusyCursor::showDefault() noexcept {
  while (shown_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --shown_;
  }
}

}  // namespace qem::qt

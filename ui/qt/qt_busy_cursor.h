#pragma once

#include <QElapsedTimer>

#include "ui/busy_cursor.h"

namespace qem::qt {

// The hourglass as the application's override cursor, over all its windows.
class QtBusyCursor : public BusyCursor {
 public:
  void showBusy() override;
  void showDefault() noexcept override;
  // Paints and answers the window manager, at most every 50 ms (the first
  // time at once); mouse and keyboard input waits in its queue.
  void stillBusy() override;

 private:
  int shown_ = 0;
  QElapsedTimer sinceEvents_;
};

}  // namespace qem::qt

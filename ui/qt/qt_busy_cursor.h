#pragma once

#include "ui/busy_cursor.h"

namespace qem::qt {

// The hourglass as the application's override cursor, over all its windows.
class QtBusyCursor : public BusyCursor {
 public:
  void showBusy() override;
  void showDefault() noexcept override;

 private:
  int shown_ = 0;
};

}  // namespace qem::qt

#pragma once
// The application-wide busy (hourglass) cursor shown over all windows while a
// conversion runs.

namespace qem {

class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  virtual void showBusy() = 0;
  // Back to the default cursor. Must not throw.
  virtual void showDefault() noexcept = 0;
  // Called now and then while the work goes on, on the window's own thread:
  // the windows are repainted and answer the window manager, so they never
  // look hung, but no user input is taken until the work is done.
  virtual void stillBusy() {}
};

// Shows the busy cursor for its lifetime; the default cursor comes back on
// every path out of the scope, exceptions included.
class BusyCursorScope {
 public:
  explicit BusyCursorScope(BusyCursor& cursor) : cursor_(cursor) { cursor_.showBusy(); }
  ~BusyCursorScope() { cursor_.showDefault(); }
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;

 private:
  BusyCursor& cursor_;
};

}  // namespace qem

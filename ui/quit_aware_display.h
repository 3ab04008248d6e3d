#pragma once
// The error box of a program that may be told to quit by something other
// than its user: a signal (a kill, the terminal closing, a logout) or the
// end of the session. From then on no one may be there to close a box, and
// a box would keep the program from ending: every message goes to standard
// error instead, one line each, and the program goes on to its end.

#include <atomic>
#include <string>
#include <string_view>

#include "ui/error_display.h"

namespace qem {

class QuitAwareErrorDisplay final : public ErrorDisplay {
 public:
  // `box` shows messages while someone is there; `programName` begins each
  // line on standard error ("qem2txt: Dictionary not saved: ...").
  QuitAwareErrorDisplay(ErrorDisplay& box, std::string programName)
      : box_(box), programName_(std::move(programName)) {}

  // A quit request that did not come from the user has come.
  void quitRequested() noexcept { unattended_ = true; }
  bool unattended() const noexcept { return unattended_; }

  void showError(std::string_view text) noexcept override;
  void showErrorNamingFile(std::string_view text, std::size_t nameStart,
                           std::size_t nameLength) noexcept override;

 private:
  void writeLine(std::string_view text) const noexcept;

  ErrorDisplay& box_;
  std::string programName_;
  std::atomic<bool> unattended_ = false;
};

}  // namespace qem

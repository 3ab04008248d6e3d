#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/codepage.h"
#include "ui/error_display.h"

namespace qem::qt {

// A critical message box with OK, titled with the application's title, over
// the active window (or none before the main window is shown).
class MessageBoxErrorDisplay : public ErrorDisplay {
 public:
  MessageBoxErrorDisplay(const CodePage& codePage, QString title)
      : codePage_(codePage), title_(std::move(title)) {}

  void showError(std::string_view text) noexcept override;

 private:
  const CodePage& codePage_;
  QString title_;
};

}  // namespace qem::qt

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
  // The file name decoded as Qt decodes file names, the rest in the code page.
  void showErrorNamingFile(std::string_view text, std::size_t nameStart,
                           std::size_t nameLength) noexcept override;

 private:
  void show(const QString& text) noexcept;

  const CodePage& codePage_;
  QString title_;
};

}  // namespace qem::qt

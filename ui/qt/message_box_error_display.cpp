#include "ui/qt/message_box_error_display.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/qt/qt_text.h"

namespace qem::qt {

void MessageBoxErrorDisplay::showError(std::string_view text) noexcept {
  try {
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, title_, ToQString(text, codePage_), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // File names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  } catch (...) {
    // Nothing more can be shown; the failed handler is abandoned all the same.
  }
}

}  // namespace qem::qt

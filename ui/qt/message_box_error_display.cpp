#include "ui/qt/message_box_error_display.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "ui/qt/qt_text.h"

namespace qem::qt {

void MessageBoxErrorDisplay::showError(std::string_view text) noexcept {
  try {
    show(ToQString(text, codePage_));
  } catch (...) {
    // Nothing more can be shown; the failed handler is abandoned all the same.
  }
}

void MessageBoxErrorDisplay::showErrorNamingFile(std::string_view text, std::size_t nameStart,
                                                 std::size_t nameLength) noexcept {
  try {
    const std::string_view name = text.substr(nameStart, nameLength);
    show(ToQString(text.substr(0, nameStart), codePage_) +
         QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))) +
         ToQString(text.substr(nameStart + name.size()), codePage_));
  } catch (...) {
    // As above.
  }
}

void MessageBoxErrorDisplay::show(const QString& text) noexcept {
  try {
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // File names are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  } catch (...) {
    // Nothing more can be shown; the failed handler is abandoned all the same.
  }
}

}  // namespace qem::qt

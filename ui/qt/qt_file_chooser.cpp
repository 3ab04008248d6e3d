/*
 * Runs a file dialog and returns the chosen name as bytes, or nullopt when the user cancels. The
 * dialog is built on the first call to dialog(), with settings that depend on the kind, and later
 * runs reuse it. It is held by a QPointer, so one that its parent has deleted reads as null and
 * would be built anew.
 */
#include "ui/qt/qt_file_chooser.h"

#include <QFile>
#include <QStringList>

namespace qem::qt {

// A description "Text" with the patterns "*.txt" and "*.*" becomes "Text (*.txt *)".
QString QtNameFilters(std::string_view filter) {
  QStringList entries;
  for (const FileFilter& entry : ParseFileFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) {
      patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
    }
    entries << QString::fromStdString(entry.description) + QStringLiteral(" (") +
                   patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

QtFileChooser::QtFileChooser(ChooserKind kind, QWidget* parent) : kind_(kind), parent_(parent) {}

// If the parent widget went first, it has deleted its child dialog; the pointer is then null and
// this delete does nothing.
QtFileChooser::~QtFileChooser() { delete dialog_.data(); }

QFileDialog& QtFileChooser::dialog() {
  if (dialog_) return *dialog_;
  dialog_ = new QFileDialog(parent_);
  QFileDialog& d = *dialog_;
  if (kind_ == ChooserKind::Open) {
    d.setObjectName(QStringLiteral("OpenDialog1"));
    d.setWindowTitle(QStringLiteral("Open"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::AnyFile);  // the file need not exist
    d.setNameFilter(QtNameFilters(kOpenDialogFilter));
  } else {
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setWindowTitle(QStringLiteral("Save As"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setNameFilter(QtNameFilters(kSaveDialogFilter));
    d.setDefaultSuffix(
        QString::fromLatin1(kSaveDialogDefaultExtension.data(),
                            static_cast<qsizetype>(kSaveDialogDefaultExtension.size())));
    // The dialog accepts the name of an existing file without asking, so execute() returns it like
    // a new one.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
  }
  d.setSizeGripEnabled(true);
  const QStringList filters = d.nameFilters();
  if (!filters.isEmpty()) d.selectNameFilter(filters.first());
  return d;
}

std::optional<std::string> QtFileChooser::execute() {
  QFileDialog& d = dialog();
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = d.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // The name is encoded as Qt encodes file names, not in the user's code page.
  std::string fileName = QFile::encodeName(files.first()).toStdString();
  if (kind_ == ChooserKind::Save) {
    fileName = WithDefaultExtension(fileName, kSaveDialogDefaultExtension, "/");
  }
  return fileName;
}

}  // namespace qem::qt

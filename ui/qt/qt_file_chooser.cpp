/*
 * Builds Qt file dialogs for opening and saving, and runs them modally. Each execute() has
 * makeDialog() build a fresh dialog from kind_, then stores the folder it ended in as lastFolder_,
 * which the next makeDialog() opens. The caller gets the chosen name as bytes, or nullopt after a
 * cancel.
 */
#include "ui/qt/qt_file_chooser.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace qem::qt {

QString QtNameFilters(std::string_view filter) {
  QStringList entries;
  for (const FileFilter& entry : ParseFileFilter(filter)) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) {
      patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
    }
    // Qt reads the patterns inside the parentheses, split at spaces: "Text" with *.a and *.b gives
    // "Text (*.a *.b)".
    entries << QString::fromStdString(entry.description) + QStringLiteral(" (") +
                   patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

QtFileChooser::QtFileChooser(ChooserKind kind, QWidget* parent) : kind_(kind), parent_(parent) {}

QtFileChooser::~QtFileChooser() = default;

std::unique_ptr<QFileDialog> QtFileChooser::makeDialog() const {
  // parent_ reads null once that widget is destroyed; the dialog then simply has no parent.
  auto dialog = std::make_unique<QFileDialog>(parent_.data());
  QFileDialog& d = *dialog;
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
    // An existing file is accepted without a question, so any confirmation is up to the caller.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
  }
  d.setSizeGripEnabled(true);
  const QStringList filters = d.nameFilters();
  if (!filters.isEmpty()) d.selectNameFilter(filters.first());
  if (!lastFolder_.isEmpty()) d.setDirectory(lastFolder_);
  return dialog;
}

std::optional<std::string> QtFileChooser::execute() {
  const std::unique_ptr<QFileDialog> dialog = makeDialog();
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // selectedFiles() may name something even after a cancel, so an empty list stands for the cancel
  // below.
  const QStringList files = accepted ? dialog->selectedFiles() : QStringList();
  // The next run opens where the chosen file is, or where this one was left.
  lastFolder_ = files.isEmpty() ? dialog->directory().absolutePath()
                                : QFileInfo(files.first()).absolutePath();
  if (files.isEmpty()) return std::nullopt;
  // Encoded as Qt encodes file names, not in the user's code page; QFile::decodeName reverses it.
  std::string fileName = QFile::encodeName(files.first()).toStdString();
  if (kind_ == ChooserKind::Save) {
    fileName = WithDefaultExtension(fileName, kSaveDialogDefaultExtension, "/");
  }
  return fileName;
}

}  // namespace qem::qt

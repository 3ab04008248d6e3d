#pragma once
// OpenDialog1 and SaveDialog1 on QFileDialog.

#include <QFileDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "ui/file_choosers.h"

namespace qem::qt {

enum class ChooserKind { Open, Save };

// The filter in QFileDialog's form: "QEM files (*.qem);;...". A pattern
// "*.*" means every file, so it becomes "*".
QString QtNameFilters(std::string_view filter);

class QtFileChooser : public FileChooser {
 public:
  QtFileChooser(ChooserKind kind, QWidget* parent);
  ~QtFileChooser() override;

  // Runs a dialog of its own, made for this run and gone after it: a dialog
  // kept from run to run showed the last name typed, neither selected nor
  // focused, so the next name typed was glued onto it, and left its name
  // completion list open over the main window. Only the folder is kept.
  std::optional<std::string> execute() override;

  // A new dialog with the chooser's settings, opening in the last folder.
  std::unique_ptr<QFileDialog> makeDialog() const;

 private:
  ChooserKind kind_;
  QPointer<QWidget> parent_;
  QString lastFolder_;  // the folder of the last run; "" before the first
};

}  // namespace qem::qt

#pragma once
// OpenDialog1 and SaveDialog1 on QFileDialog.

#include <QFileDialog>
#include <QPointer>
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

  std::optional<std::string> execute() override;

  // The dialog, made with its settings on first use and kept, so that it
  // remembers its folder from one run to the next.
  QFileDialog& dialog();

 private:
  ChooserKind kind_;
  QPointer<QWidget> parent_;
  QPointer<QFileDialog> dialog_;
};

}  // namespace qem::qt

#pragma once

#include <QLineEdit>
#include <string>

#include "platform/codepage.h"
#include "ui/entry_dialog.h"

namespace qem::qt {

// A LineEdit over a QLineEdit. Text that the user has not changed comes back
// exactly as it was set, line breaks of a selection included.
class QtLineEdit : public LineEdit {
 public:
  QtLineEdit(QLineEdit& edit, const CodePage& codePage) : edit_(edit), codePage_(codePage) {}

  std::string text() const override;
  void setText(std::string_view bytes) override;
  bool readOnly() const override { return edit_.isReadOnly(); }
  // Read-only, it looks it: the window's face colour behind the text, as a
  // read-only edit is drawn on the platform this program was made for.
  void setReadOnly(bool readOnly) override;

 private:
  QLineEdit& edit_;
  const CodePage& codePage_;
  std::string setBytes_;
  QString setDisplay_;
};

}  // namespace qem::qt

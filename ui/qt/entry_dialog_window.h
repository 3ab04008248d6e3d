/*
 * Adapts a QDialog to the EntryDialog interface, so the window logic sees two plain line edits and
 * a modal run instead of Qt types.
 */
#pragma once
// Form2: the modal entry dialog with the key and replacement fields.

#include <QDialog>

#include "platform/codepage.h"
#include "ui/entry_dialog.h"
#include "ui/qt/qt_line_edit.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qem::qt {

class EntryDialogWindow : public QDialog, public EntryDialog {
 public:
  explicit EntryDialogWindow(const CodePage& codePage, QWidget* parent = nullptr);

  LineEdit& keyEdit() override { return edit1_; }
  LineEdit& replacementEdit() override { return edit2_; }
  ModalResult showModal() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* label1_;
  QLabel* label2_;
  QLineEdit* edit1Widget_;
  QLineEdit* edit2Widget_;
  QPushButton* button1_;
  QPushButton* button2_;
  // Declared after the widget pointers: members are initialised in declaration order, and these
  // adapters bind to widgets that must already exist.
  QtLineEdit edit1_;
  QtLineEdit edit2_;
};

}  // namespace qem::qt

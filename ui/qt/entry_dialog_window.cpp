#include "ui/qt/entry_dialog_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/qt/window_font.h"

namespace qem::qt {
namespace {

// The dialog's client area for an outer size of 340 x 139 with a caption
// and a resizable border.
constexpr int kClientWidth = 332;
constexpr int kClientHeight = 112;

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

}  // namespace

EntryDialogWindow::EntryDialogWindow(const CodePage& codePage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      label1_(new QLabel(QStringLiteral("QEM string"), this)),
      label2_(new QLabel(QStringLiteral("Text string"), this)),
      edit1Widget_(new QLineEdit(this)),
      edit2Widget_(new QLineEdit(this)),
      button1_(new QPushButton(QStringLiteral("Ok"), this)),
      button2_(new QPushButton(QStringLiteral("Cancel"), this)),
      edit1_(*edit1Widget_, codePage),
      edit2_(*edit2Widget_, codePage) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Form2"));
  setFont(WindowFont());
  setModal(true);
  setSizeGripEnabled(false);
  move(209, 77);
  resize(kClientWidth, kClientHeight);

  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->move(16, 8);
  label1_->adjustSize();
  label2_->setObjectName(QStringLiteral("Label2"));
  label2_->move(176, 8);
  label2_->adjustSize();
  Place(edit1Widget_, "Edit1", 16, 32, 137, 21);
  Place(edit2Widget_, "Edit2", 176, 32, 137, 21);
  Place(button1_, "Button1", 64, 72, 75, 25);
  Place(button2_, "Button2", 192, 72, 75, 25);

  // Enter in either field presses Ok; Cancel is never the default.
  button1_->setDefault(true);
  button1_->setAutoDefault(false);
  button2_->setAutoDefault(false);
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(button2_, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(edit1Widget_, edit2Widget_);
  setTabOrder(edit2Widget_, button1_);
  setTabOrder(button1_, button2_);
}

ModalResult EntryDialogWindow::showModal() {
  edit1Widget_->setFocus();
  return exec() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel;
}

void EntryDialogWindow::keyPressEvent(QKeyEvent* event) {
  // No button answers Escape: only Cancel and the close box cancel.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qem::qt

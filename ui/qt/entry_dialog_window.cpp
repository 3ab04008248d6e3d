#include "ui/qt/entry_dialog_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "ui/qt/designed_widgets.h"
#include "ui/qt/window_font.h"

namespace qem::qt {
namespace {

using design::Find;
using design::kForm2;

constexpr std::span<const design::Component> kDesign = design::kForm2Components;

QString CaptionOf(std::string_view name) { return DesignText(Find(kDesign, name).caption); }

}  // namespace

EntryDialogWindow::EntryDialogWindow(const CodePage& codePage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      label1_(new QLabel(CaptionOf("Label1"), this)),
      label2_(new QLabel(CaptionOf("Label2"), this)),
      edit1Widget_(new QLineEdit(this)),
      edit2Widget_(new QLineEdit(this)),
      button1_(new QPushButton(CaptionOf("Button1"), this)),
      button2_(new QPushButton(CaptionOf("Button2"), this)),
      edit1_(*edit1Widget_, codePage),
      edit2_(*edit2Widget_, codePage) {
  setObjectName(DesignText(kForm2.name));
  setWindowTitle(DesignText(kForm2.caption));
  setFont(WindowFont());
  setModal(true);
  setSizeGripEnabled(false);
  move(kForm2.left, kForm2.top);
  // Resizable, but never smaller than designed: the fields and buttons sit
  // at fixed places and would be cut off.
  setMinimumSize(kForm2.clientWidth, kForm2.clientHeight);
  resize(kForm2.clientWidth, kForm2.clientHeight);

  using Named = std::pair<QLabel*, std::string_view>;
  for (const auto& [label, name] : {Named{label1_, "Label1"}, Named{label2_, "Label2"}}) {
    const design::Component& design = Find(kDesign, name);
    label->setObjectName(DesignText(design.name));
    label->move(design.left, design.top);
    label->adjustSize();  // as wide as its caption
  }
  PlaceAsDesigned(*edit1Widget_, Find(kDesign, "Edit1"));
  PlaceAsDesigned(*edit2Widget_, Find(kDesign, "Edit2"));
  PlaceAsDesigned(*button1_, Find(kDesign, "Button1"));
  PlaceAsDesigned(*button2_, Find(kDesign, "Button2"));

  // Enter in either field presses the default button (Ok); Enter on a
  // focused button presses that button, which is the default while it has
  // the focus. No button answers Escape.
  for (QPushButton* button : {button1_, button2_}) {
    button->setAutoDefault(true);
    button->setDefault(Find(kDesign, button->objectName().toStdString()).isDefault);
  }
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(button2_, &QPushButton::clicked, this, &QDialog::reject);

  SetDesignedTabOrder(*this, kDesign);
}

ModalResult EntryDialogWindow::showModal() {
  // Each command shows the dialog at its designed size, whatever the last
  // one left it at.
  resize(kForm2.clientWidth, kForm2.clientHeight);
  // The first field in tab order that takes input: a read-only key field
  // leaves the focus to the replacement field.
  button1_->setDefault(true);
  (edit1Widget_->isReadOnly() ? edit2Widget_ : edit1Widget_)->setFocus(Qt::TabFocusReason);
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

#include "ui/qt/main_window.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/error_display.h"
#include "ui/qt/entry_dialog_window.h"
#include "ui/qt/window_font.h"
#include "ui/splitter_rule.h"

namespace qem::qt {
namespace {

// The client area for an outer size of 882 x 628.
constexpr int kClientWidth = 874;
constexpr int kClientHeight = 601;
constexpr int kPanelHeight = 41;
constexpr int kMemo1Width = 425;
constexpr int kSplitterWidth = 3;
// Button2 keeps this distance from the right edge.
constexpr int kButton2RightGap = kClientWidth - 789;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int width) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, 8, width, 25);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

QList<int> MainWindow::SnappedSplitterSizes(int memo1Width, int total) {
  const int left = SnappedMemo1Width(memo1Width, total - kMinPaneWidth);
  return {left, total - left};
}

MainWindow::MainWindow(const MainWindowSettings& settings)
    : memo1Editor_(new PaneEditor(this)),
      memo2Editor_(new PaneEditor(this)),
      memo1Pane_(*memo1Editor_, settings.codePage),
      memo2Pane_(*memo2Editor_, settings.codePage),
      openDialog1_(ChooserKind::Open, this),
      saveDialog1_(ChooserKind::Save, this),
      errorDisplay_(settings.codePage, settings.applicationTitle) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("QEM to TXT"));
  setFont(WindowFont());
  setAutoFillBackground(true);
  move(100, 77);
  resize(kClientWidth, kClientHeight);

  buildPanel();
  buildPanes();
  buildActions();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel1_);
  layout->addWidget(splitter1_, 1);

  // Tab order: Memo1, the panel's buttons, Memo2.
  setTabOrder(memo1Editor_, button1_);
  setTabOrder(button1_, button2_);
  setTabOrder(button2_, button3_);
  setTabOrder(button3_, button4_);
  setTabOrder(button4_, button5_);
  setTabOrder(button5_, memo2Editor_);
  memo1Editor_->setFocus();

  form_ = std::make_unique<TForm1>(
      Form1Controls{memo1Pane_, memo2Pane_, openDialog1_, saveDialog1_, screenCursor_},
      Form1Settings{settings.codePage, settings.dictionaryFileName, settings.commandLineFile});
  run(&TForm1::FormCreate);
}

MainWindow::~MainWindow() { destroyForm(); }

void MainWindow::buildPanel() {
  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setFixedHeight(kPanelHeight);
  button1_ = MakeButton(panel1_, "Button1", QStringLiteral("Load"), 8, 75);
  button3_ = MakeButton(panel1_, "Button3", QStringLiteral("Edit Dictionary (Ctrl-E)"), 88, 113);
  button4_ = MakeButton(panel1_, "Button4", QStringLiteral("ReConvert (Ctrl-R)"), 208, 97);
  button5_ = MakeButton(panel1_, "Button5", QStringLiteral("Reload Dictionary"), 336, 97);
  button2_ = MakeButton(panel1_, "Button2", QStringLiteral("Save"), 789, 75);
  connect(button1_, &QPushButton::clicked, this, [this] { run(&TForm1::Button1Click); });
  connect(button2_, &QPushButton::clicked, this, [this] { run(&TForm1::Button2Click); });
  connect(button5_, &QPushButton::clicked, this, [this] { run(&TForm1::Button5Click); });
}

void MainWindow::buildPanes() {
  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName(QStringLiteral("Splitter1"));
  splitter1_->setHandleWidth(kSplitterWidth);
  splitter1_->setOpaqueResize(false);  // a line follows the mouse; applied on release
  splitter1_->setChildrenCollapsible(true);
  memo1Editor_->setObjectName(QStringLiteral("Memo1"));
  memo2Editor_->setObjectName(QStringLiteral("Memo2"));
  for (PaneEditor* editor : {memo1Editor_, memo2Editor_}) {
    editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    splitter1_->addWidget(editor);
  }
  splitter1_->setStretchFactor(0, 0);  // Memo1 keeps its width; Memo2 fills the rest
  splitter1_->setStretchFactor(1, 1);
  splitter1_->setSizes({kMemo1Width, kClientWidth - kMemo1Width - kSplitterWidth});
  connect(splitter1_, &QSplitter::splitterMoved, this, [this](int, int) {
    const QList<int> sizes = splitter1_->sizes();
    const QList<int> snapped = SnappedSplitterSizes(sizes[0], sizes[0] + sizes[1]);
    if (snapped != sizes) splitter1_->setSizes(snapped);
  });
}

void MainWindow::buildActions() {
  action1_ = new QAction(QStringLiteral("Edit Dictionary (Ctrl-E)"), this);
  action1_->setObjectName(QStringLiteral("Action1"));
  action1_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  action2_ = new QAction(QStringLiteral("ReConvert (Ctrl-R)"), this);
  action2_->setObjectName(QStringLiteral("Action2"));
  action2_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  for (QAction* action : {action1_, action2_}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  connect(action1_, &QAction::triggered, this, [this] { run(&TForm1::Action1Execute); });
  connect(action2_, &QAction::triggered, this, [this] { run(&TForm1::Action2Execute); });
  // Button3 and Button4 show their action's caption and run it.
  connect(button3_, &QPushButton::clicked, action1_, &QAction::trigger);
  connect(button4_, &QPushButton::clicked, action2_, &QAction::trigger);
}

void MainWindow::attachForm2(EntryDialogWindow& form2) {
  form2_ = std::make_unique<TForm2>(form2);
  form_->AttachForm2(*form2_);
}

void MainWindow::run(void (TForm1::*handler)()) {
  RunHandler(errorDisplay_, [this, handler] { (form_.get()->*handler)(); });
}

void MainWindow::destroyForm() {
  if (destroyed_ || !form_) return;
  destroyed_ = true;
  run(&TForm1::FormDestroy);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  button2_->move(event->size().width() - kButton2RightGap, button2_->y());
}

}  // namespace qem::qt

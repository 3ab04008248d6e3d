/*
 * Builds the main window from the design table and connects its buttons, shortcuts, splitter and
 * file drops to the TForm1 logic. A user's command arrives as a Qt signal or event and goes
 * through RunHandler, so a failure ends in an error box and not in Qt's event loop. The
 * constructor makes the widgets first, then the TForm1 that refers to them, and runs FormCreate
 * last. The entry dialog is attached afterwards, and until then Action1Execute can only fail.
 * FormDestroy runs once, at the latest from the destructor.
 */
#include "ui/qt/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/error_display.h"
#include "ui/qt/designed_widgets.h"
#include "ui/qt/entry_dialog_window.h"
#include "ui/qt/window_font.h"
#include "ui/splitter_rule.h"

namespace qem::qt {
namespace {

using design::Find;
using design::kForm1;

constexpr std::span<const design::Component> kDesign = design::kForm1Components;
constexpr const design::Component& kPanel1 = Find(kDesign, "Panel1");
constexpr const design::Component& kMemo1 = Find(kDesign, "Memo1");
constexpr const design::Component& kMemo2 = Find(kDesign, "Memo2");
constexpr const design::Component& kSplitter1 = Find(kDesign, "Splitter1");
constexpr const design::Component& kButton2 = Find(kDesign, "Button2");

// A left-aligned pane keeps its width; the client-aligned one fills the rest.
int StretchOf(const design::Component& pane) { return pane.align == design::Align::Client ? 1 : 0; }

QPushButton* MakeButton(QWidget* parent, std::string_view name) {
  const design::Component& design = Find(kDesign, name);
  auto* button = new QPushButton(DesignText(design::CaptionOf(kDesign, design)), parent);
  PlaceAsDesigned(*button, design);
  // Enter on a focused button presses it, as Space does; outside a dialog an
  // auto-default button is never made the default, so nothing else changes.
  button->setAutoDefault(true);
  return button;
}

QAction* MakeAction(QWidget* parent, std::string_view name) {
  const design::Component& design = Find(kDesign, name);
  auto* action = new QAction(DesignText(design.caption), parent);
  action->setObjectName(DesignText(design.name));
  // Qt numbers its letter keys by their upper-case ASCII codes (Qt::Key_E is 'E', 0x45), so the
  // cast is right for an upper-case letter.
  action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(design.ctrlKey)));
  action->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only once its action belongs to a widget; being the parent is not enough.
  parent->addAction(action);
  return action;
}

}  // namespace

// The second size is what the first leaves, so the sum stays `total`: a left pane of 200 in 600
// gives 200 and 400. The limit passed on keeps kMinPaneWidth free for the right pane.
QList<int> MainWindow::SnappedSplitterSizes(int memo1Width, int total) {
  const int left = SnappedMemo1Width(memo1Width, total - kMinPaneWidth);
  return {left, total - left};
}

MainWindow::MainWindow(const MainWindowSettings& settings)
    : memo1Editor_(new PaneEditor(this)),
      memo2Editor_(new PaneEditor(this)),
      memo1Pane_(*memo1Editor_, settings.codePage, settings.paneCapacity),
      memo2Pane_(*memo2Editor_, settings.codePage, settings.paneCapacity),
      openDialog1_(ChooserKind::Open, this),
      saveDialog1_(ChooserKind::Save, this),
      errorBox_(settings.codePage, settings.applicationTitle),
      errorDisplay_(errorBox_, QFile::encodeName(settings.applicationTitle).toStdString()) {
  setObjectName(DesignText(kForm1.name));
  setWindowTitle(DesignText(kForm1.caption));
  setFont(WindowFont());
  setAutoFillBackground(true);
  setAcceptDrops(true);  // a dropped file loads
  move(kForm1.left, kForm1.top);
  resize(kForm1.clientWidth, kForm1.clientHeight);

  // The order matters: buildActions finds the buttons by object name, so buildPanel must have made
  // them, and the layout below needs both the panel and the splitter.
  buildPanel();
  buildPanes();
  buildActions();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel1_);
  layout->addWidget(splitter1_, 1);

  SetDesignedTabOrder(*this, kDesign)->setFocus();

  form_ = std::make_unique<TForm1>(
      Form1Controls{memo1Pane_, memo2Pane_, openDialog1_, saveDialog1_, screenCursor_,
                    errorDisplay_},
      Form1Settings{settings.codePage, settings.dictionaryFileName, settings.commandLineFile});
  // Goes through run, so a dictionary or command-line file that cannot be loaded gives an error
  // box and the window is still built.
  run(&TForm1::FormCreate);
  // The quit that a session's end sends; a close by the user has hidden the
  // window before the quit comes.
  QCoreApplication::instance()->installEventFilter(this);
}

// A filter on the application object sees the events of every object in the main thread, hence the
// test of `watched`. The event is only observed: the base class returns false, and the quit goes
// on.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && isVisible()) {
    quitRequested();
  }
  return QWidget::eventFilter(watched, event);
}

MainWindow::~MainWindow() { destroyForm(); }

void MainWindow::buildPanel() {
  panel1_ = new QFrame(this);
  panel1_->setObjectName(DesignText(kPanel1.name));
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setFixedHeight(kPanel1.height);
  button1_ = MakeButton(panel1_, "Button1");
  button3_ = MakeButton(panel1_, "Button3");
  button4_ = MakeButton(panel1_, "Button4");
  button5_ = MakeButton(panel1_, "Button5");
  button2_ = MakeButton(panel1_, "Button2");
  // Only buttons with a handler of their own are connected here; those whose design names an
  // action are connected in buildActions.
  connect(button1_, &QPushButton::clicked, this, [this] { run(&TForm1::Button1Click); });
  connect(button2_, &QPushButton::clicked, this, [this] { run(&TForm1::Button2Click); });
  connect(button5_, &QPushButton::clicked, this, [this] { run(&TForm1::Button5Click); });
}

void MainWindow::buildPanes() {
  splitter1_ = new QSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName(DesignText(kSplitter1.name));
  splitter1_->setHandleWidth(kSplitter1.width);
  splitter1_->setOpaqueResize(false);  // a line follows the mouse; applied on release
  splitter1_->setChildrenCollapsible(true);
  memo1Editor_->setObjectName(DesignText(kMemo1.name));
  memo2Editor_->setObjectName(DesignText(kMemo2.name));
  for (PaneEditor* editor : {memo1Editor_, memo2Editor_}) {
    // With the horizontal policy Ignored, the editors' own size hints have no say in the widths,
    // which are left to the splitter's sizes and stretch factors.
    editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    splitter1_->addWidget(editor);
  }
  splitter1_->setStretchFactor(0, StretchOf(kMemo1));
  splitter1_->setStretchFactor(1, StretchOf(kMemo2));
  // The handle's width is taken off as well, so that both panes and the handle together fill the
  // designed client width.
  splitter1_->setSizes({kMemo1.width, kForm1.clientWidth - kMemo1.width - kSplitter1.width});
  connect(splitter1_, &QSplitter::splitterMoved, this, [this](int, int) {
    const QList<int> sizes = splitter1_->sizes();
    // sizes() leaves out the handle, so this sum is the width the two panes share.
    const QList<int> snapped = SnappedSplitterSizes(sizes[0], sizes[0] + sizes[1]);
    if (snapped != sizes) splitter1_->setSizes(snapped);
  });
}

void MainWindow::buildActions() {
  action1_ = MakeAction(this, "Action1");
  action2_ = MakeAction(this, "Action2");
  connect(action1_, &QAction::triggered, this, [this] { run(&TForm1::Action1Execute); });
  connect(action2_, &QAction::triggered, this, [this] { run(&TForm1::Action2Execute); });
  // A button with an action shows the action's caption and runs it.
  for (const design::Component& component : kDesign) {
    if (component.kind != design::Kind::Button || component.action.empty()) continue;
    // findChild searches nested children too, so it reaches the buttons inside the panel. The
    // names in the table must equal the object names that MakeButton and MakeAction gave.
    connect(findChild<QPushButton*>(DesignText(component.name)), &QPushButton::clicked,
            findChild<QAction*>(DesignText(component.action)), &QAction::trigger);
  }
}

// Shrinks the window to the available screen area first, then moves it inside, since the furthest
// allowed position depends on the final size.
void MainWindow::keepWithinScreen() {
  // screenAt gives null when the position lies on no screen, and the widget's own screen is used
  // instead.
  const QScreen* screen = QGuiApplication::screenAt(pos());
  if (screen == nullptr) screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The frame is not known before the window is shown: the designed one.
  const QSize frame(kForm1.width - kForm1.clientWidth, kForm1.height - kForm1.clientHeight);
  const QSize client = size().boundedTo(area.size() - frame);
  resize(client);
  // In an area from 0 to 800, a client width of 600 and a frame of 16 allow a left edge of at most
  // 184, so a window at 300 moves to 184 and one at -50 to 0.
  const int left = std::max(
      area.left(), std::min(x(), area.left() + area.width() - client.width() - frame.width()));
  const int top = std::max(
      area.top(), std::min(y(), area.top() + area.height() - client.height() - frame.height()));
  move(left, top);
}

// TForm2 keeps references to the dialog and its fields, so `form2` must live as long as commands
// can use it.
void MainWindow::attachForm2(EntryDialogWindow& form2) {
  form2_ = std::make_unique<TForm2>(form2);
  form_->attachForm2(*form2_);
}

void MainWindow::run(void (TForm1::*handler)()) {
  RunHandler(errorDisplay_, [this, handler] { (form_.get()->*handler)(); });
}

void MainWindow::destroyForm() {
  if (destroyed_ || !form_) return;
  // Set before the handler runs: FormDestroy may show an error box that waits for the user, and a
  // second call made meanwhile must return at once. `form_` itself stays; only its dictionary list
  // is released.
  destroyed_ = true;
  run(&TForm1::FormDestroy);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt sends the window neither the moves nor the drop.
  if (!DraggedLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!DraggedLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = DraggedLocalFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  activateWindow();
  const std::string fileName = QFile::encodeName(file).toStdString();
  // run takes only handlers without arguments, so this one goes to RunHandler directly. Capturing
  // `fileName` by reference is enough, as the handler has finished when RunHandler returns.
  RunHandler(errorDisplay_, [this, &fileName] { form_->LoadSourceFile(fileName); });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The panel spans the whole window, so the event's width is also the panel's. The constructor's
  // resize sends no event until the window is shown, and by then `button2_` exists.
  button2_->move(design::LeftIn(kButton2, event->size().width(), kPanel1.width), button2_->y());
}

}  // namespace qem::qt

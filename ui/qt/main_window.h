#pragma once
// Form1: the main window on Qt Widgets, binding TForm1's logic to its
// controls. Every handler runs through RunHandler, so no exception reaches
// Qt's event loop.

#include <QWidget>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "ui/convert.h"
#include "ui/qt/message_box_error_display.h"
#include "ui/qt/qt_busy_cursor.h"
#include "ui/qt/qt_file_chooser.h"
#include "ui/qt/scintilla_pane.h"
#include "ui/quit_aware_display.h"

class QAction;
class QFrame;
class QPushButton;
class QSplitter;

namespace qem::qt {

class EntryDialogWindow;

struct MainWindowSettings {
  const CodePage& codePage;
  QString applicationTitle;  // on error boxes
  std::string dictionaryFileName;
  std::string commandLineFile;
  std::size_t paneCapacity = kPaneCapacity;  // smaller in tests
};

class MainWindow : public QWidget {
 public:
  // Builds the window and runs FormCreate, before the window is shown.
  explicit MainWindow(const MainWindowSettings& settings);
  // Runs FormDestroy unless destroyForm() has.
  ~MainWindow() override;

  void attachForm2(EntryDialogWindow& form2);
  // Before the first show: the designed place and size, made smaller and
  // moved where they would pass the screen's work area (a high resolution
  // scales the 874 x 601 design past a small screen).
  void keepWithinScreen();
  // FormDestroy through the error frame, once.
  void destroyForm();

  // A request to quit that did not come from the user (a signal): from now
  // on messages go to standard error, since no one may close a box. The end
  // of the session, which reaches the application as a quit while this
  // window is shown, counts too.
  void quitRequested() { errorDisplay_.quitRequested(); }

  TForm1& form() { return *form_; }
  ScintillaTextPane& memo1() { return memo1Pane_; }
  ScintillaTextPane& memo2() { return memo2Pane_; }
  QtFileChooser& openDialog1() { return openDialog1_; }
  QtFileChooser& saveDialog1() { return saveDialog1_; }

  // The splitter's rule on release: Memo1 of 30 pixels or less closes,
  // Memo2 keeps at least 30.
  static QList<int> SnappedSplitterSizes(int memo1Width, int total);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A local file dropped on the window loads as Load does once a file is chosen.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run(void (TForm1::*handler)());
  void buildPanel();
  void buildPanes();
  void buildActions();

  QFrame* panel1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QPushButton* button3_ = nullptr;
  QPushButton* button4_ = nullptr;
  QPushButton* button5_ = nullptr;
  QSplitter* splitter1_ = nullptr;
  PaneEditor* memo1Editor_;  // owned by the window, like every control
  PaneEditor* memo2Editor_;
  QAction* action1_ = nullptr;
  QAction* action2_ = nullptr;

  ScintillaTextPane memo1Pane_;
  ScintillaTextPane memo2Pane_;
  QtFileChooser openDialog1_;
  QtFileChooser saveDialog1_;
  QtBusyCursor screenCursor_;
  MessageBoxErrorDisplay errorBox_;
  QuitAwareErrorDisplay errorDisplay_;  // the box, or standard error once told to quit
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm1> form_;
  bool destroyed_ = false;
};

}  // namespace qem::qt

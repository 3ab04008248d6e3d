// A file dropped on the main window, and a long conversion that keeps the
// window painted under the hourglass.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "qt_test_support.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

// Sends a drag of `data` onto Memo1 and drops it there, as the window system does.
bool DropOnMemo1(MainWindow& form1, QMimeData& data) {
  QWidget* target = Child<PaneEditor>(form1, "Memo1")->viewport();
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

TEST(MainWindowDrop, ADroppedFileLoadsAndConvertsAsLoadDoes) {
  RunningProgram program("a - b\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("typed");
  const std::filesystem::path file = program.folder.path("dropped \xC3\xA9.qem");
  WriteFile(file, "xa\nya");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QFile::decodeName(file.string().c_str()))});
  data.setText(QStringLiteral("the path as text"));
  ASSERT_TRUE(DropOnMemo1(form1, data));
  EXPECT_EQ(form1.memo1().text(), "xa\r\nya");
  EXPECT_EQ(form1.memo2().text(), "xb\r\nyb\r\n");
}

TEST(MainWindowDrop, AMissingDroppedFileIsShownAndChangesNothing) {
  RunningProgram program("a - b\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("typed");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/gone.qem"))});
  QString shown;
  WhenModal([&](QWidget* box) {
    shown = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : "";
    box->close();
  });
  DropOnMemo1(form1, data);
  EXPECT_EQ(shown, "Cannot open file /nonexistent/gone.qem.");
  EXPECT_EQ(form1.memo1().text(), "typed");
}

// Counts the paints of a widget that happen while the hourglass is up.
class BusyPaints : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && QGuiApplication::overrideCursor() != nullptr) ++count;
    return false;
  }
};

TEST(MainWindowBusy, ALongConversionKeepsTheWindowPainted) {
  RunningProgram program("a - b\r\nb - c\r\n");
  MainWindow& form1 = program.form1();
  std::string source;
  for (int i = 0; i < 40000; ++i) source += std::string(80, 'a') + "\r\n";  // 3.2 MB
  form1.memo1().setText(source);
  auto* memo1 = Child<PaneEditor>(form1, "Memo1");
  memo1->setFocus();
  QApplication::processEvents();

  BusyPaints paints;
  auto* memo2 = Child<PaneEditor>(form1, "Memo2");
  memo2->viewport()->installEventFilter(&paints);
  memo2->viewport()->update();                    // a paint is due when the conversion starts
  Child<QPushButton>(form1, "Button4")->click();  // ReConvert
  EXPECT_GT(paints.count, 0) << "the window was not painted during the conversion";
  std::string expected;
  for (int i = 0; i < 40000; ++i) expected += std::string(80, 'c') + "\r\n";
  EXPECT_EQ(form1.memo2().text(), expected);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qem::qt

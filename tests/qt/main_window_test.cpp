/*
 * Drives the main window with key presses, mouse drags and resizes, then checks the geometry,
 * focus and texts that result. A typical test builds a RunningProgram from a dictionary text,
 * finds widgets by object name through Child, sends events and reads the panes back through
 * memo1() and memo2(). Where a test needs an input file or a window that is not yet shown, it
 * writes the dictionary into a TempFolder first and then creates Windows over it. A test that uses
 * a window builds its own, so no layout, text or dictionary carries over to the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include "qt_test_support.h"
#include "ui/qt/window_font.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

// One expected widget. A null caption means that only the geometry is compared, which also keeps
// the cast to QPushButton away from panels and panes.
struct Box {
  const char* name;
  QRect geometry;  // within the window's client area
  const char* caption;
};

// A widget's own geometry() is relative to its direct parent, so nested widgets are mapped to
// window coordinates before they are compared.
QRect InWindow(QWidget& window, QWidget& widget) {
  return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

TEST(MainWindow, PlacesSizesAndCaptions) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();

  EXPECT_EQ(form1.windowTitle(), "QEM to TXT");
  EXPECT_EQ(form1.size(), QSize(874, 601));
  EXPECT_EQ(form1.pos(), QPoint(100, 77));
  // The numbers fill the 874 x 601 client area: 425 + 3 + 446 across, with the splitter gap in the
  // middle, and 41 + 560 down.
  const Box boxes[] = {
      {"Panel1", {0, 0, 874, 41}, nullptr},
      {"Button1", {8, 8, 75, 25}, "Load"},
      {"Button3", {88, 8, 113, 25}, "Edit Dictionary (Ctrl-E)"},
      {"Button4", {208, 8, 97, 25}, "ReConvert (Ctrl-R)"},
      {"Button5", {336, 8, 97, 25}, "Reload Dictionary"},
      {"Button2", {789, 8, 75, 25}, "Save"},
      {"Memo1", {0, 41, 425, 560}, nullptr},
      {"Memo2", {428, 41, 446, 560}, nullptr},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.name);
    QWidget* widget = Child<QWidget>(form1, box.name);
    // Stops the test here, because the lines below dereference the pointer.
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(InWindow(form1, *widget), box.geometry);
    if (box.caption != nullptr) {
      EXPECT_EQ(qobject_cast<QPushButton*>(widget)->text(), box.caption);
    }
  }
  auto* splitter = Child<QSplitter>(form1, "Splitter1");
  EXPECT_EQ(splitter->handleWidth(), 3);
  // Without opaque resizing the panes keep their sizes until the mouse is released, which the
  // dragging test relies on.
  EXPECT_FALSE(splitter->opaqueResize());
  // Qt widens the handle's grab area over the panes' edges; the gap itself is 3 pixels.
  EXPECT_TRUE(InWindow(form1, *splitter->handle(1)).contains(QRect(425, 41, 3, 560)));
  EXPECT_EQ(splitter->handle(1)->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(Child<QAction>(form1, "Action1")->text(), "Edit Dictionary (Ctrl-E)");
  EXPECT_EQ(Child<QAction>(form1, "Action2")->text(), "ReConvert (Ctrl-R)");
}

// Growing the window to 1000 x 500 gives all the extra width to Memo2: 1000 - 428 = 572. Save
// keeps its 10 pixels from the right edge, 1000 - 10 - 75 = 915, and both panes get the height
// below the panel, 500 - 41 = 459.
TEST(MainWindow, SaveKeepsToTheRightEdgeAndMemo1KeepsItsWidth) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();
  form1.resize(1000, 500);
  // Runs the event loop so that the resize and the layout it causes are finished before anything
  // is measured.
  QTest::qWait(20);

  EXPECT_EQ(InWindow(form1, *Child<QWidget>(form1, "Button2")), QRect(915, 8, 75, 25));
  EXPECT_EQ(InWindow(form1, *Child<QWidget>(form1, "Button1")), QRect(8, 8, 75, 25));
  EXPECT_EQ(InWindow(form1, *Child<QWidget>(form1, "Panel1")), QRect(0, 0, 1000, 41));
  EXPECT_EQ(InWindow(form1, *Child<QWidget>(form1, "Memo1")), QRect(0, 41, 425, 459));
  EXPECT_EQ(InWindow(form1, *Child<QWidget>(form1, "Memo2")), QRect(428, 41, 572, 459));
}

TEST(MainWindow, SplitterRuleOnRelease) {
  struct Case {
    int memo1Width;
    int total;
    int memo1, memo2;
  };
  // A total of 871 is the window's 874 less the 3-pixel gap. At 842 Memo2 would be left with 29,
  // so Memo1 is cut to 841; at 30 or less Memo1 closes. For 40 of 50, keeping 30 for Memo2 leaves
  // Memo1 only 20, which closes it too.
  const Case cases[] = {
      {425, 871, 425, 446}, {31, 871, 31, 840},  {30, 871, 0, 871},   {1, 871, 0, 871},
      {0, 871, 0, 871},     {841, 871, 841, 30}, {842, 871, 841, 30}, {871, 871, 841, 30},
      {40, 50, 0, 50},  // too narrow for both rules: Memo1 closes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindow::SnappedSplitterSizes(c.memo1Width, c.total),
              QList<int>({c.memo1, c.memo2}))
        << c.memo1Width << " of " << c.total;
  }
}

TEST(MainWindow, DraggingTheSplitterAppliesOnRelease) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();
  auto* splitter = Child<QSplitter>(form1, "Splitter1");
  QWidget* handle = splitter->handle(1);

  // Drags the handle from where it now stands to window column toX and returns the sizes after the
  // release. Both points are mapped afresh in each call, since the handle moves between drags.
  auto drag = [&](int toX) {
    const QList<int> before = splitter->sizes();
    const QPoint start = handle->mapFrom(&form1, QPoint(before[0], 141));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint target = handle->mapFrom(&form1, QPoint(toX, 141));
    // The move is built by hand so that it reports the left button as held; a splitter handle
    // ignores moves without it.
    QMouseEvent move(QEvent::MouseMove, QPointF(target), handle->mapToGlobal(QPointF(target)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(splitter->sizes(), before) << "applied before the release";
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, target);
    return splitter->sizes();
  };
  // Within a pixel: Qt places the handle by its grab area.
  EXPECT_NEAR(drag(200)[0], 200, 1);
  EXPECT_EQ(drag(25)[0], 0);          // 30 pixels or less close Memo1
  // This drag starts with Memo1 closed by the one before. Column 870 would leave Memo2 a single
  // pixel, 871 - 870.
  EXPECT_EQ(drag(870)[1], 30);        // Memo2 keeps 30
  EXPECT_NEAR(drag(300)[0], 300, 1);  // and Memo1 comes back
  splitter->setSizes({425, 446});
}

TEST(MainWindow, TabOrderRunsFromMemo1ThroughThePanelToMemo2) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();
  Child<QWidget>(form1, "Memo1")->setFocus();
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "Memo1");

  // The list starts after Memo1, which already has the focus, and ends with Memo1 to prove that
  // the order wraps round. Button2 comes second although it stands at the far right.
  const char* order[] = {"Button1", "Button2", "Button3", "Button4", "Button5", "Memo2", "Memo1"};
  for (const char* name : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "Memo2");
  EXPECT_EQ(form1.memo1().text(), "");  // Tab moved the focus, it typed nothing
  EXPECT_EQ(form1.memo2().text(), "");
}

TEST(MainWindow, ShortcutsWorkWithTheFocusInEitherPane) {
  // The dictionary entry is lower case while the text holds "Ab" and "aB", so the expected "xQyQz"
  // also shows that matching ignores case.
  RunningProgram program("ab - Q\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("xAbyaBz\r\n");

  for (const char* pane : {"Memo1", "Memo2"}) {
    SCOPED_TRACE(pane);
    QWidget* editor = Child<QWidget>(form1, pane);
    program.windows.showActive();  // again after the entry dialog
    editor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // Overwrites the result of the previous pass, so that the text expected below can only come
    // from this key press.
    form1.memo2().setText("stale");
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(form1.memo2().text(), "xQyQz\r\n");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    bool dialogShown = false;
    // Registered before the key press, because the dialog has come and gone by the time keyClick
    // returns. Button2 is looked up inside the modal window, so it is not the main window's Save.
    WhenModal([&](QWidget* modal) {
      dialogShown = modal->objectName() == "Form2";
      Child<QPushButton>(*modal, "Button2")->click();
    });
    QTest::keyClick(editor, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(form1.memo1().text(), "xAbyaBz\r\n");  // the keys typed nothing
  }
}

// A focused push button does what it shows when Enter or Space is pressed.
TEST(MainWindow, EnterAndSpaceOnAFocusedButtonPressIt) {
  // Qt presses a button on Space by itself, but on Return or keypad Enter only if it is a default
  // or auto-default button. A new program for each key undoes the dictionary change made below.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    RunningProgram program("a - b\r\n");
    MainWindow& form1 = program.form1();
    form1.memo1().setText("a");
    auto* reconvert = Child<QPushButton>(form1, "Button4");
    reconvert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reconvert, key);
    EXPECT_EQ(form1.memo2().text(), "b\r\n");

    // Changes the file behind the running program, so DicList can show the new entry only if the
    // button really reloaded it.
    WriteFile(program.folder.dicPath(), "x - y\r\n");
    auto* reload = Child<QPushButton>(form1, "Button5");
    reload->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reload, key);
    EXPECT_EQ(*form1.form().DicList, LineList{"x - y"});
  }
}

TEST(MainWindow, PanesKeepThePlainTextBoxKeys) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();
  QWidget* editor = Child<QWidget>(form1, "Memo1");
  editor->setFocus();

  QTest::keyClicks(editor, "ab");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "cd");
  EXPECT_EQ(form1.memo1().text(), "ab\r\ncd");  // Enter breaks the line with CR LF
  QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(form1.memo1().selectedText(), "cd");
  // One step left from the line start takes in CR and LF together; the caret never stops between
  // them.
  QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(form1.memo1().selectedText(), "\r\ncd");
  QTest::keyClick(editor, Qt::Key_Backspace);
  EXPECT_EQ(form1.memo1().text(), "ab");
  // A single undo brings back the whole deleted selection, line break included.
  QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form1.memo1().text(), "ab\r\ncd");
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form1.memo1().selectedText(), "ab\r\ncd");
  // Code-editor keys a text box lacks do nothing: duplicate line, transpose, lower case.
  for (Qt::Key key : {Qt::Key_D, Qt::Key_T, Qt::Key_U, Qt::Key_L}) {
    // Drops any selection, such as the one Ctrl-A just left, and puts the caret at the end before
    // each key is tried.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, key, Qt::ControlModifier);
  }
  EXPECT_EQ(form1.memo1().text(), "ab\r\ncd");
}

// LF, CR and CR LF each become exactly one CR LF; the pair that is already right is not doubled.
TEST(MainWindow, PastedLineBreaksBecomeCrLf) {
  RunningProgram program("");
  MainWindow& form1 = program.form1();
  auto* editor = Child<PaneEditor>(form1, "Memo1");
  editor->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("a\nb\rc\r\nd"));
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form1.memo1().text(), "a\r\nb\r\nc\r\nd");
}

TEST(MainWindow, StartsWithAFileConvertedAndSavesTheDictionaryAtExit) {
  TempFolder folder;
  WriteFile(folder.dicPath(), "ab - Q\nno separator");
  WriteFile(folder.path("in.qem"), "xAbyaBz\nab");
  {
    // The inner block ends the life of the windows before the dictionary is read back, as the file
    // is saved when they go.
    Windows windows(folder, folder.path("in.qem").string());
    EXPECT_EQ(windows.form1->memo1().text(), "xAbyaBz\r\nab");
    // The last input line has no break and Memo1 keeps it so, but the conversion ends every line
    // it writes with CR LF.
    EXPECT_EQ(windows.form1->memo2().text(), "xQyQz\r\nQ\r\n");
  }
  // The line without a separator converts nothing, yet it is saved in its place, and the LF breaks
  // come back as CR LF.
  EXPECT_EQ(ReadFile(folder.dicPath()), "ab - Q\r\nno separator\r\n");
}

}  // namespace
}  // namespace qem::qt

namespace qem::qt {
namespace {

// Every designed caption fits its designed button in the window font, as
// drawn: clear of both edges.
TEST(MainWindow, EveryCaptionFitsItsButton) {
  testing::RunningProgram program("");
  EXPECT_TRUE(CaptionsFit(WindowFont())) << WindowFont().family().toStdString();
  std::vector<QWidget*> windows{&program.form1(), program.windows.form2.get()};
  for (QWidget* window : windows) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      const int text = QFontMetrics(button->font()).horizontalAdvance(button->text());
      // The 10 spare pixels leave 5 on either side of a centred caption.
      EXPECT_LE(text + 10, button->width()) << button->text().toStdString();
    }
  }
}

// Placed within the screen's work area before it is first shown, the
// window keeps its designed size where the screen holds it and is made
// smaller where not (the offscreen screen is 800 x 600).
TEST(MainWindow, KeepsWithinTheScreen) {
  testing::TempFolder folder;
  testing::WriteFile(folder.dicPath(), "");
  testing::Windows windows(folder);
  MainWindow& form1 = *windows.form1;
  const QRect area = form1.screen()->availableGeometry();
  form1.keepWithinScreen();
  // Room for the borders and title bar, which lie outside the client size that width() and
  // height() report.
  const QSize frame(8, 27);
  EXPECT_LE(form1.width() + frame.width(), area.width());
  EXPECT_LE(form1.height() + frame.height(), area.height());
  // In an area 800 pixels wide this gives min(874, 792) = 792.
  EXPECT_EQ(form1.width(), std::min(874, area.width() - frame.width()));
  EXPECT_GE(form1.x(), area.left());
  // QRect::right() is left + width - 1, so 1 is added to get the true edge; bottom() works alike.
  EXPECT_LE(form1.x() + form1.width() + frame.width(), area.right() + 1);
  EXPECT_LE(form1.y() + form1.height() + frame.height(), area.bottom() + 1);
  // Save, anchored to the right edge, stays inside.
  form1.show();
  QTest::qWait(50);
  auto* save = testing::Child<QPushButton>(form1, "Button2");
  // The same 10 pixels as in the designed layout, where 789 + 75 = 864 of 874.
  EXPECT_EQ(save->x() + save->width(), form1.width() - 10);
}

}  // namespace
}  // namespace qem::qt

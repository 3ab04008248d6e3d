/*
 * Drives the dictionary entry dialog through its real widgets, once standing alone and otherwise
 * opened by Button3 of the main window. Those tests select text in Memo1, hand a callback to
 * WhenModal and then click Button3. The callback has to be in place before the click, because the
 * click returns only when the dialog has ended. It finds the widgets by object name, copies what
 * they show into locals of the test and ends the dialog itself. The checks that follow the click
 * read those locals, and in some tests the dictionary list.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "qt_test_support.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

TEST(EntryDialog, PlacesSizesCaptionsAndTabOrder) {
  // Comes first because Qt allows no widget before the application object exists.
  Application();
  const std::unique_ptr<CodePage> codePage = MakeCodePage("1252");
  EntryDialogWindow form2(*codePage);
  EXPECT_EQ(form2.windowTitle(), "Form2");
  EXPECT_EQ(form2.size(), QSize(332, 112));
  EXPECT_EQ(form2.pos(), QPoint(209, 77));
  EXPECT_FALSE(form2.isVisible());
  const Qt::WindowFlags flags = form2.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(Child<QLabel>(form2, "Label1")->pos(), QPoint(16, 8));
  EXPECT_EQ(Child<QLabel>(form2, "Label1")->text(), "QEM string");
  EXPECT_EQ(Child<QLabel>(form2, "Label2")->pos(), QPoint(176, 8));
  EXPECT_EQ(Child<QLabel>(form2, "Label2")->text(), "Text string");
  EXPECT_EQ(Child<QLineEdit>(form2, "Edit1")->geometry(), QRect(16, 32, 137, 21));
  EXPECT_EQ(Child<QLineEdit>(form2, "Edit2")->geometry(), QRect(176, 32, 137, 21));
  auto* ok = Child<QPushButton>(form2, "Button1");
  auto* cancel = Child<QPushButton>(form2, "Button2");
  EXPECT_EQ(ok->geometry(), QRect(64, 72, 75, 25));
  EXPECT_EQ(ok->text(), "Ok");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(cancel->geometry(), QRect(192, 72, 75, 25));
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_FALSE(cancel->isDefault());

  // The dialog is not shown here, so the Tab order is read from Qt's focus chain instead of by
  // pressing keys.
  EXPECT_EQ(Child<QWidget>(form2, "Edit1")->nextInFocusChain(), Child<QWidget>(form2, "Edit2"));
  EXPECT_EQ(Child<QWidget>(form2, "Edit2")->nextInFocusChain(), ok);
}

// How the user ends the dialog.
enum class Ending {
  OkButton,
  CancelButton,
  CloseBox,
  EnterInEdit1,
  EnterInEdit2,
  // Escape has to leave the dialog open, so Cancel is what ends it.
  EscapeThenCancel,
  EnterOnCancel,  // Tab to the focused button, then the key
  SpaceOnCancel,
  EnterOnOk,
  SpaceOnOk,
};

// Puts the focus on `widget` as the user would, by Tab from the current focus.
void TabTo(QWidget* widget) {
  // Six Tabs at most, so a widget that Tab cannot reach ends in a failed assertion and not in an
  // endless loop. The focus is read anew for each key because the key before has moved it.
  for (int i = 0; i < 6 && QApplication::focusWidget() != widget; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), widget);
}

// One run of the dialog against the dictionary "ABC - x", "abc - y". The selection in Memo1 is
// also the key that Edit1 has to show, and `keyReadOnly` is true for edit mode.
struct DialogCase {
  const char* name;
  const char* selection;
  const char* typedReplacement;
  Ending ending;
  bool keyReadOnly;
  // What Edit2 holds before anything is typed: the stored replacement in edit mode, nothing in add
  // mode.
  const char* shownReplacement;
  LineList after;
};

// The mode depends on an exact match of the key: "abc" finds the second entry and shows "y", not
// the "x" of "ABC". "Abc" matches neither and opens add mode, yet Ok with "Y" must leave the list
// alone, as "Abc - Y" differs from "abc - y" in case only.
TEST(EntryDialog, EditDictionaryDrivenForReal) {
  const DialogCase cases[] = {
      {"edit mode, Ok", "abc", "z", Ending::OkButton, true, "y", {"ABC - x", "abc - z"}},
      {"edit mode, Enter", "abc", "w", Ending::EnterInEdit2, true, "y", {"ABC - x", "abc - w"}},
      {"edit mode, Cancel", "abc", "z", Ending::CancelButton, true, "y", {"ABC - x", "abc - y"}},
      {"edit mode, close box", "abc", "z", Ending::CloseBox, true, "y", {"ABC - x", "abc - y"}},
      {"edit mode, Enter on Cancel",
       "abc",
       "z",
       Ending::EnterOnCancel,
       true,
       "y",
       {"ABC - x", "abc - y"}},
      {"edit mode, Space on Cancel",
       "abc",
       "z",
       Ending::SpaceOnCancel,
       true,
       "y",
       {"ABC - x", "abc - y"}},
      {"edit mode, Enter on Ok", "abc", "v", Ending::EnterOnOk, true, "y", {"ABC - x", "abc - v"}},
      {"add mode, Space on Ok",
       "new",
       "n",
       Ending::SpaceOnOk,
       false,
       "",
       {"ABC - x", "abc - y", "new - n"}},
      {"add mode, Enter in Edit1",
       "new",
       "n",
       Ending::EnterInEdit1,
       false,
       "",
       {"ABC - x", "abc - y", "new - n"}},
      {"add mode, Enter on Cancel",
       "new",
       "n",
       Ending::EnterOnCancel,
       false,
       "",
       {"ABC - x", "abc - y"}},
      {"add mode, Ok", "new", "n", Ending::OkButton, false, "", {"ABC - x", "abc - y", "new - n"}},
      {"add mode, equal without case",
       "Abc",
       "Y",
       Ending::OkButton,
       false,
       "",
       {"ABC - x", "abc - y"}},
      {"add mode, Escape does nothing",
       "new",
       "n",
       Ending::EscapeThenCancel,
       false,
       "",
       {"ABC - x", "abc - y"}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new program for each case, so that an entry added by one case is not there in the next.
    RunningProgram program("ABC - x\r\nabc - y\r\n");
    MainWindow& form1 = program.form1();
    form1.memo1().setText(std::string("text ") + c.selection + " more");
    auto* memo1 = Child<PaneEditor>(form1, "Memo1");
    memo1->setSelection(0, 5, 0, 5 + static_cast<int>(std::strlen(c.selection)));
    ASSERT_EQ(form1.memo1().selectedText(), c.selection);

    bool wasReadOnly = false;
    std::string shownKey, shownReplacement;
    // Starts as false, so the check fails if Escape closes the dialog.
    bool stillOpenAfterEscape = false;
    WhenModal([&](QWidget* modal) {
      auto* edit1 = Child<QLineEdit>(*modal, "Edit1");
      auto* edit2 = Child<QLineEdit>(*modal, "Edit2");
      wasReadOnly = edit1->isReadOnly();
      shownKey = edit1->text().toStdString();
      shownReplacement = edit2->text().toStdString();
      // Has to follow the reads above, since it replaces what the dialog itself put into Edit2.
      edit2->setText(QString::fromLatin1(c.typedReplacement));
      switch (c.ending) {
        case Ending::OkButton:
          Child<QPushButton>(*modal, "Button1")->click();
          break;
        case Ending::CancelButton:
          Child<QPushButton>(*modal, "Button2")->click();
          break;
        case Ending::CloseBox:
          modal->close();
          break;
        case Ending::EnterInEdit1:
          TabTo(edit1);
          QTest::keyClick(edit1, Qt::Key_Return);
          break;
        case Ending::EnterInEdit2:
          QTest::keyClick(edit2, Qt::Key_Return);
          break;
        case Ending::EnterOnCancel:
        case Ending::SpaceOnCancel:
        case Ending::EnterOnOk:
        case Ending::SpaceOnOk: {
          // Two flags cover the four endings: SpaceOnCancel gives `onOk` false and `space` true,
          // so Button2 gets the space key. Enter on Cancel must cancel even though Ok is the
          // default button.
          const bool onOk = c.ending == Ending::EnterOnOk || c.ending == Ending::SpaceOnOk;
          const bool space = c.ending == Ending::SpaceOnCancel || c.ending == Ending::SpaceOnOk;
          auto* button = Child<QPushButton>(*modal, onOk ? "Button1" : "Button2");
          TabTo(button);
          QTest::keyClick(button, space ? Qt::Key_Space : Qt::Key_Return);
          break;
        }
        case Ending::EscapeThenCancel:
          QTest::keyClick(edit1, Qt::Key_Escape);
          // Read before Cancel is clicked, because after that the dialog is closed in either case.
          stillOpenAfterEscape = modal->isVisible();
          Child<QPushButton>(*modal, "Button2")->click();
          break;
      }
    });
    Child<QPushButton>(form1, "Button3")->click();

    EXPECT_EQ(wasReadOnly, c.keyReadOnly);
    EXPECT_EQ(shownKey, c.selection);
    EXPECT_EQ(shownReplacement, c.shownReplacement);
    // Compares the whole list, so an extra entry or a changed order fails too.
    EXPECT_EQ(*form1.form().DicList, c.after);
    if (c.ending == Ending::EscapeThenCancel) {
      EXPECT_TRUE(stillOpenAfterEscape);
    }
    EXPECT_FALSE(program.windows.form2->isVisible());
  }
}

// In edit mode the key field is read-only and looks it, and the focus is on
// the replacement field; in add mode the key field is white and focused.
TEST(EntryDialog, TheReadOnlyKeyFieldLooksItAndTheFocusIsOnTheNextField) {
  RunningProgram program("abc - y\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("abc new");
  auto* memo1 = Child<PaneEditor>(form1, "Memo1");
  struct Seen {
    // `shown` as false and `selected` as true are the failing values, so a callback that never ran
    // cannot pass for edit mode.
    bool shown = false;
    bool readOnly = false;
    QColor base, window, editable;
    QString focus;
    bool selected = true;
  };
  auto open = [&](int from, int to) {
    Seen seen;
    memo1->setSelection(0, from, 0, to);
    WhenModal([&](QWidget* modal) {
      auto* edit1 = Child<QLineEdit>(*modal, "Edit1");
      seen.shown = true;
      seen.readOnly = edit1->isReadOnly();
      // The colour group is named, so the result does not depend on whether the window system has
      // made the dialog active.
      seen.base = edit1->palette().color(QPalette::Active, QPalette::Base);
      seen.window = modal->palette().color(QPalette::Active, QPalette::Window);
      seen.editable =
          Child<QLineEdit>(*modal, "Edit2")->palette().color(QPalette::Active, QPalette::Base);
      // Asks the dialog and not the application, since a window remembers its focus widget even
      // while it is inactive.
      seen.focus = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
      seen.selected = edit1->hasSelectedText();
      Child<QPushButton>(*modal, "Button2")->click();
    });
    Child<QPushButton>(form1, "Button3")->click();
    return seen;
  };
  const Seen edit = open(0, 3);  // "abc": edit mode
  ASSERT_TRUE(edit.shown);
  EXPECT_TRUE(edit.readOnly);
  EXPECT_EQ(edit.base, edit.window);
  EXPECT_NE(edit.base, edit.editable);
  EXPECT_EQ(edit.focus, "Edit2");
  EXPECT_FALSE(edit.selected);

  const Seen add = open(4, 7);  // "new": add mode
  ASSERT_TRUE(add.shown);
  EXPECT_FALSE(add.readOnly);
  EXPECT_EQ(add.base, add.editable);
  EXPECT_EQ(add.focus, "Edit1");
}

// The dialog shows a selection across lines as it is, but Ok refuses the
// line break with an error box and leaves the dictionary as it was.
// As drawn: in edit mode the key field's ground is the window's face colour,
// the replacement field's the editable white. With QEM_SCREENSHOT_DIR set,
// the drawing is also kept there as screenshot-form2.png (scripts/screenshot.sh).
TEST(EntryDialog, TheReadOnlyKeyFieldIsDrawnReadOnly) {
  RunningProgram program("abc - replacement\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("abc");
  Child<PaneEditor>(form1, "Memo1")->setSelection(0, 0, 0, 3);
  QImage drawn;
  QRect edit1, edit2;
  QColor face, white;
  WhenModal([&](QWidget* modal) {
    edit1 = Child<QLineEdit>(*modal, "Edit1")->geometry();
    edit2 = Child<QLineEdit>(*modal, "Edit2")->geometry();
    face = modal->palette().color(QPalette::Window);
    white = Child<QLineEdit>(*modal, "Edit2")->palette().color(QPalette::Base);
    // Drawn while the dialog is still open; the image is a copy that can be examined after Cancel.
    drawn = modal->grab().toImage();
    Child<QPushButton>(*modal, "Button2")->click();
  });
  Child<QPushButton>(form1, "Button3")->click();
  ASSERT_FALSE(drawn.isNull());
  // Inside each field, right of its text and clear of its frame.
  const QPoint inEdit1(edit1.right() - 6, edit1.center().y());
  // With Edit2 at x 176 and 137 wide, right() is 312 and the point lies at x 306.
  const QPoint inEdit2(edit2.right() - 6, edit2.center().y());
  EXPECT_EQ(QColor(drawn.pixel(inEdit1)), face);
  EXPECT_EQ(QColor(drawn.pixel(inEdit2)), white);
  // If both colours were the same, the two pixel checks could not tell a read-only field from an
  // editable one.
  EXPECT_NE(face, white);
  const QByteArray folder = qgetenv("QEM_SCREENSHOT_DIR");
  // qgetenv gives an empty array for an unset variable, so nothing is saved by default.
  if (!folder.isEmpty()) {
    EXPECT_TRUE(drawn.save(QString::fromLocal8Bit(folder) + "/screenshot-form2.png"));
  }
}

TEST(EntryDialog, ASelectionAcrossLinesIsShownButNotStored) {
  RunningProgram program("a - b\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("ab\r\ncd\r\n");
  Child<PaneEditor>(form1, "Memo1")->setSelection(0, 1, 1, 1);
  std::string shownKey;
  QString boxText;
  WhenModal([&](QWidget* modal) {
    shownKey = Child<QLineEdit>(*modal, "Edit1")->text().toStdString();
    Child<QLineEdit>(*modal, "Edit2")->setText(QStringLiteral("x"));
    // Set up before Ok is clicked, because that click leads to the error box, which must be closed
    // for the test to go on.
    WhenModal(
        [&](QWidget* box) {
          // The cast gives null for any other kind of window; the text then stays empty and the
          // comparison below fails without a crash.
          boxText =
              qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
          box->close();
        },
        modal);
    Child<QPushButton>(*modal, "Button1")->click();
  });
  Child<QPushButton>(form1, "Button3")->click();
  EXPECT_EQ(shownKey, "b\r\nc");
  EXPECT_EQ(boxText, QStringLiteral("Dictionary entries cannot hold line breaks."));
  EXPECT_EQ(*form1.form().DicList, LineList{"a - b"});
  // Checked apart from the list, so that a refused entry does not remain as a recorded change
  // either.
  EXPECT_TRUE(form1.form().dictionaryChanges().empty());
}

}  // namespace
}  // namespace qem::qt

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "qt_test_support.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Records the next error box and presses its OK.
void RecordErrorBox(ShownBox& shown, int& count) {
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    ++count;
    shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
             box->textFormat()};
    box->button(QMessageBox::Ok)->click();
  });
}

TEST(ErrorBox, AMissingStartFileIsShownBeforeTheWindowOpens) {
  TempFolder folder;
  WriteFile(folder.dicPath(), "a - b\r\n");
  ShownBox shown;
  int count = 0;
  RecordErrorBox(shown, count);
  // A file name that looks like markup is shown as it is.
  Windows windows(folder, "missing <b>bold</b>.qem");

  EXPECT_EQ(count, 1);
  EXPECT_EQ(shown.title, "Qem2txt");
  EXPECT_EQ(shown.text, "Cannot open file missing <b>bold</b>.qem.");
  EXPECT_EQ(shown.icon, QMessageBox::Critical);
  EXPECT_EQ(shown.buttons, QMessageBox::Ok);
  EXPECT_EQ(shown.format, Qt::PlainText);
  EXPECT_FALSE(windows.form1->isVisible());
  EXPECT_EQ(windows.form1->memo1().text(), "");
  EXPECT_EQ(windows.form1->memo2().text(), "");
  EXPECT_EQ(*windows.form1->form().DicList, LineList{"a - b"});
}

// A file name is shown as the file system names it, whatever the code page
// of the text around it.
TEST(ErrorBox, AFileNameIsShownAsTheFileSystemNamesIt) {
  struct NameCase {
    const char* codePage;
    const char* fileName;  // bytes, as the file system has them
  };
  const NameCase cases[] = {
      {"1252", "caf\xC3\xA9.qem"},
      {"1251", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.qem"},
      {"932", "\xE6\x97\xA5\xE6\x9C\xAC.qem"},
      {"utf-8", "caf\xC3\xA9.qem"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    TempFolder folder;
    WriteFile(folder.dicPath(), "");
    ShownBox shown;
    int count = 0;
    RecordErrorBox(shown, count);
    Windows windows(folder, c.fileName, c.codePage);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(shown.text, QStringLiteral("Cannot open file ") + QFile::decodeName(c.fileName) +
                              QStringLiteral("."));
  }
}

TEST(ErrorBox, AFailedHandlerIsShownAndTheProgramGoesOn) {
  RunningProgram program("a - b\r\n");
  MainWindow& form1 = program.form1();

  std::filesystem::remove(program.folder.dicPath());
  ShownBox shown;
  int count = 0;
  RecordErrorBox(shown, count);
  Child<QPushButton>(form1, "Button5")->click();  // Reload Dictionary
  EXPECT_EQ(count, 1);
  EXPECT_EQ(shown.text.toStdString(),
            "Cannot open file " + program.folder.dicPath().string() + ".");
  EXPECT_TRUE(form1.form().DicList->empty());

  form1.memo1().setText("a");
  Child<QPushButton>(form1, "Button4")->click();  // the next handler runs as usual
  EXPECT_EQ(form1.memo2().text(), "a\r\n");
}

TEST(ErrorBox, AFailedExitSaveIsShown) {
  TempFolder folder;
  WriteFile(folder.dicPath(), "a - b\r\n");
  Windows windows(folder);
  // An entry added, then the folder goes: "dic.txt" can no longer be written.
  windows.form1->memo1().setText("q");
  Child<PaneEditor>(*windows.form1, "Memo1")->setSelection(0, 0, 0, 1);
  WhenModal([](QWidget* modal) {
    Child<QLineEdit>(*modal, "Edit2")->setText(QStringLiteral("x"));
    Child<QPushButton>(*modal, "Button1")->click();
  });
  Child<QPushButton>(*windows.form1, "Button3")->click();
  ASSERT_EQ(*windows.form1->form().DicList, (LineList{"a - b", "q - x"}));
  std::filesystem::remove_all(folder.dicPath().parent_path());
  ShownBox shown;
  int count = 0;
  RecordErrorBox(shown, count);
  windows.form1->destroyForm();
  EXPECT_EQ(count, 1);
  EXPECT_EQ(shown.text.toStdString(), "Cannot create file " + folder.dicPath().string() + ".");
  windows.form1->destroyForm();  // once only
  EXPECT_EQ(count, 1);
}

// A dictionary its lines cannot hold is said in the error box at start, and
// the start goes on with the file named on the command line.
TEST(ErrorBox, ADictionaryItsLinesCannotHoldIsSaidAtStart) {
  TempFolder folder;
  WriteFile(folder.dicPath(), std::string("\xFF\xFE"
                                          "a\0 \0-\0 \0b\0\r\0\n\0",
                                          16));
  WriteFile(folder.path("in.qem"), "text");
  ShownBox shown;
  int count = 0;
  RecordErrorBox(shown, count);
  Windows windows(folder, folder.path("in.qem").string());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(shown.text.toStdString(),
            "Entries added in this run cannot be saved: " + folder.dicPath().string() +
                " is UTF-16 text; save it in the code page.");
  EXPECT_EQ(windows.form1->memo1().text(), "text");
}

// After a quit request that did not come from the user (a signal, the end of
// the session) the message due at exit goes to standard error: no box waits
// for a person who may not be there, so one request ends the program. After
// the user's own close it is the error box, as ever.
TEST(ErrorBox, AfterAQuitRequestTheExitMessageGoesToStandardError) {
  const struct {
    const char* name;
    std::function<void(MainWindow&)> quit;
    bool box;
  } cases[] = {
      {"the user closes the window",
       [](MainWindow& form1) {
         form1.close();
         QCoreApplication::quit();
       },
       true},
      {"the session ends: a quit while the window is shown",
       [](MainWindow&) { QCoreApplication::quit(); }, false},
      {"a signal",
       [](MainWindow& form1) {
         form1.quitRequested();  // as QuitRequests does, then it closes the window
         form1.close();
         QCoreApplication::quit();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::filesystem::remove(folder.dicPath());
    std::filesystem::create_directory(folder.dicPath());  // cannot be read: said at exit
    ShownBox shown;
    int count = 0;
    RecordErrorBox(shown, count);  // the start's "Cannot open file"
    Windows windows(folder);
    ASSERT_EQ(count, 1);
    windows.showActive();
    // Within the event loop, as in the program: a quit ends it.
    QTimer::singleShot(0, windows.form1.get(), [&] { c.quit(*windows.form1); });
    QApplication::exec();
    RecordErrorBox(shown, count);
    ::testing::internal::CaptureStderr();
    windows.form1->destroyForm();
    // Only the program's own lines: the offscreen platform has its say too.
    std::string errors;
    std::istringstream lines(::testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("Qem2txt: ")) errors += line + "\n";
    }
    const std::string message =
        "Dictionary not saved: cannot open file " + folder.dicPath().string() + ".";
    if (c.box) {
      EXPECT_EQ(count, 2);
      EXPECT_EQ(shown.text.toStdString(), message);
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(count, 1) << "a box was shown after the quit request";
      EXPECT_EQ(errors, "Qem2txt: " + message + "\n");
    }
  }
}

}  // namespace
}  // namespace qem::qt

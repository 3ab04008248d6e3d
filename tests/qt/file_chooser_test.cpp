#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "qt_test_support.h"
#include "ui/qt/qt_file_chooser.h"

namespace qem::qt {
namespace {

using namespace qem::qt::testing;

TEST(FileChooser, OpenAndSaveSettings) {
  Application();
  QtFileChooser open(ChooserKind::Open, nullptr);
  const std::unique_ptr<QFileDialog> openDialogMade = open.makeDialog();
  QFileDialog& openDialog = *openDialogMade;
  EXPECT_EQ(openDialog.nameFilters(),
            QStringList({"QEM files (*.qem)", "Text files (*.txt)", "All files (*)"}));
  EXPECT_EQ(openDialog.selectedNameFilter(), "QEM files (*.qem)");
  EXPECT_EQ(openDialog.windowTitle(), "Open");
  EXPECT_EQ(openDialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(openDialog.fileMode(), QFileDialog::AnyFile);  // the file need not exist
  EXPECT_TRUE(openDialog.isSizeGripEnabled());

  QtFileChooser save(ChooserKind::Save, nullptr);
  const std::unique_ptr<QFileDialog> saveDialogMade = save.makeDialog();
  QFileDialog& saveDialog = *saveDialogMade;
  EXPECT_EQ(saveDialog.nameFilters(), QStringList({"Text files (*.txt)", "All files (*)"}));
  EXPECT_EQ(saveDialog.selectedNameFilter(), "Text files (*.txt)");
  EXPECT_EQ(saveDialog.windowTitle(), "Save As");
  EXPECT_EQ(saveDialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(saveDialog.defaultSuffix(), "txt");
  EXPECT_TRUE(saveDialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// Types a file name into the next file dialog and confirms it; then runs `next`.
void ChooseInNextDialog(const std::filesystem::path& path, std::function<void()> next = {}) {
  WhenModal([path, next](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // Typed into the name field, then confirmed, at once: the dialog's own
    // folder loading may still change its selection afterwards.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path.string()));
    QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's own button does
    if (next) next();
  });
}

TEST(FileChooser, LoadConvertsAndSaveAddsTheExtension) {
  TempFolder folder;
  WriteFile(folder.dicPath(), "a - b\r\n");
  // The line feed becomes CR LF and the last line gains a break: "a\nxa" gives "b\r\nxb\r\n".
  WriteFile(folder.path("in.qem"), "a\nxa");
  Windows windows(folder);
  MainWindow& form1 = *windows.form1;
  windows.showActive();

  ChooseInNextDialog(folder.path("in.qem"));
  Child<QPushButton>(form1, "Button1")->click();
  EXPECT_EQ(form1.memo2().text(), "b\r\nxb\r\n");

  WriteFile(folder.path("out.txt"), "old content, replaced without a question");
  // The default suffix turns "out" into out.txt, the file that already exists.
  ChooseInNextDialog(folder.path("out"));
  Child<QPushButton>(form1, "Button2")->click();
  EXPECT_EQ(ReadFile(folder.path("out.txt")), "b\r\nxb\r\n");
}

// Each Load gets a dialog of its own: the name typed last time is not in its
// name field, the folder of the file chosen last time is where it opens, and
// the dialog is gone once it is closed.
TEST(FileChooser, EachRunHasAFreshDialogInTheLastFolder) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path("sub"));
  WriteFile(folder.path("sub/a.qem"), "a");
  Application();
  QWidget parent;
  QtFileChooser open(ChooserKind::Open, &parent);
  QPointer<QFileDialog> first;
  WhenModal([&](QWidget* modal) {
    first = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(first, nullptr);
    first->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString(folder.path("sub/a.qem").string()));
    QMetaObject::invokeMethod(first, "accept");
  });
  EXPECT_EQ(open.execute(), folder.path("sub/a.qem").string());
  EXPECT_TRUE(first.isNull()) << "the dialog is kept after its run";

  QString nameField;
  QString shownFolder;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog, first.data());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    nameField = name->text();
    shownFolder = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_EQ(open.execute(), std::nullopt);
  EXPECT_EQ(nameField, QString());
  EXPECT_EQ(std::filesystem::path(shownFolder.toStdString()), folder.path("sub"));
  EXPECT_TRUE(parent.findChildren<QFileDialog*>().isEmpty());
}

// A Load whose result passes the result pane's capacity (here a small one):
// the error box, the result pane showing its last line, and Save saying the
// result is incomplete instead of writing it; no file dialog opens.
TEST(FileChooser, ACutOffResultIsNotSaved) {
  TempFolder folder;
  WriteFile(folder.dicPath(), "a - aaaaaaaaaa\r\n");
  std::string source;
  for (int i = 0; i < 2000; ++i) source += std::to_string(i) + " a\n";
  WriteFile(folder.path("in.qem"), source);
  WriteFile(folder.path("out.txt"), "older result");
  Windows windows(folder, "", "1252", 20'000);
  windows.showActive();
  MainWindow& form1 = *windows.form1;

  QStringList shown;
  const auto closeBox = [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "not a message box";
    shown << box->text();
    box->button(QMessageBox::Ok)->click();
  };
  ChooseInNextDialog(folder.path("in.qem"), [&] { WhenModal(closeBox); });
  Child<QPushButton>(form1, "Button1")->click();
  const std::string result = form1.memo2().text();
  ASSERT_FALSE(result.empty());
  EXPECT_LE(result.size(), 20'000u);
  EXPECT_EQ(result.substr(0, 16), "0 aaaaaaaaaa\r\n1 ");
  // The caret and the view at the end of what was converted.
  QsciScintilla& memo2 = form1.memo2().editor();
  EXPECT_EQ(memo2.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            static_cast<long>(result.size()));
  EXPECT_GT(memo2.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);

  WhenModal(closeBox);
  Child<QPushButton>(form1, "Button2")->click();
  EXPECT_EQ(shown, QStringList({"Text exceeds memo capacity.",
                                "The result is incomplete: Text exceeds memo capacity."}));
  EXPECT_EQ(ReadFile(folder.path("out.txt")), "older result");
}

TEST(FileChooser, LoadingAMissingFileShowsTheErrorAndKeepsThePanes) {
  RunningProgram program("a - b\r\n");
  MainWindow& form1 = program.form1();
  form1.memo1().setText("source");

  // Converting "source" could not give "result", so an unwanted conversion would show.
  form1.memo2().setText("result");

  QString shownText;
  // The error box opens only after the file dialog has closed, so its handler is registered from
  // inside the first one.
  ChooseInNextDialog(program.folder.path("missing.qem"), [&] {
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      shownText = box->text();
      box->button(QMessageBox::Ok)->click();
    });
  });
  Child<QPushButton>(form1, "Button1")->click();
  EXPECT_EQ(shownText.toStdString(),
            "Cannot open file " + program.folder.path("missing.qem").string() + ".");
  EXPECT_EQ(form1.memo1().text(), "source");
  EXPECT_EQ(form1.memo2().text(), "result");
}

}  // namespace
}  // namespace qem::qt

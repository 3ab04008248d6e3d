/*
 * Gives the Qt tests one shared application, a folder for each test and the program's windows over
 * that folder. RunningProgram writes the dictionary, then builds Windows, which makes the
 * application before any widget, and then shows the main window. WhenModal has to be called before
 * the code that opens a dialog, since its timer fires while that dialog runs its event loop.
 */
#include "qt_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

namespace qem::qt::testing {

QApplication& Application() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "ui_qt_test";
  static char* argv[] = {name, nullptr};
  // Qt reads this when the application is constructed, so it has to be set first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WhenModal(std::function<void(QWidget*)> act, QWidget* notThis) {
  auto* timer = new QTimer(&Application());
  auto* clock = new QElapsedTimer();
  clock->start();
  // Turns null if the widget is deleted, so a later dialog at the same address is not mistaken for
  // it.
  QPointer<QWidget> excluded(notThis);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, act, excluded, notThis] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool found =
        modal != nullptr && modal->isVisible() && (notThis == nullptr || modal != excluded.data());
    if (!found && clock->elapsed() < 5000) return;
    // Stopped before `act` runs: `act` may spin an event loop, and another timeout would use the
    // deleted clock.
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (found) {
      act(modal);
    } else {
      ADD_FAILURE() << "no modal dialog came up";
    }
  });
  timer->start(5);
}

// Needs a running test for its name. Two of these in one test would share a path, and the second
// would empty the first.
TempFolder::TempFolder()
    : folder_(std::filesystem::temp_directory_path() /
              ("qem-qt-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

TempFolder::~TempFolder() { std::filesystem::remove_all(folder_); }

Windows::Windows(const TempFolder& folder, std::string commandLineFile, const char* codePageName,
                 std::size_t paneCapacity)
    : codePage(MakeCodePage(codePageName)) {
  Application();
  form1 = std::make_unique<MainWindow>(
      MainWindowSettings{*codePage, QStringLiteral("Qem2txt"), folder.dicPath().string(),
                         std::move(commandLineFile), paneCapacity});
  form2 = std::make_unique<EntryDialogWindow>(*codePage, form1.get());
  form1->attachForm2(*form2);
}

void Windows::showActive() {
  form1->show();
  form1->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form1.get()));
}

namespace {

// Runs while `windows` is being initialised, so the dictionary exists before the main window does.
// `folder` must stay declared before `windows`.
const TempFolder& WithDictionary(const TempFolder& folder, std::string_view dictionary) {
  WriteFile(folder.dicPath(), dictionary);
  return folder;
}

}  // namespace

RunningProgram::RunningProgram(std::string_view dictionary)
    : windows(WithDictionary(folder, dictionary)) {
  windows.showActive();
}

}  // namespace qem::qt::testing

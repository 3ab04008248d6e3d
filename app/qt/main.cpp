// qem2txt: the desktop program.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <memory>
#include <optional>
#include <string>

#include "app/qt/display_start.h"
#include "app/qt/quit_requests.h"
#include "platform/codepage.h"
#include "platform/program.h"
#include "ui/app_title.h"
#include "ui/qt/entry_dialog_window.h"
#include "ui/qt/main_window.h"
#include "ui/qt/program_arguments.h"

namespace {

QIcon MainIcon() {
  QIcon icon;
  for (const char* size : {"16", "32", "48"}) {
    icon.addFile(QStringLiteral(":/icons/qem2txt-%1.png").arg(QLatin1String(size)));
  }
  return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
  // 1. The application object: its title from the program file's name, its
  //    icon. The first argument is the file to load and never reaches Qt.
  qem::qt::ProgramArguments arguments = qem::qt::SplitProgramArguments(argc, argv);
  std::optional<qem::qt::DisplayStart> displayStart(std::in_place);  // no display: one line, exit 1
  QApplication application(arguments.qtArgc, arguments.qtArgv.data());
  displayStart.reset();
  const std::unique_ptr<qem::CodePage> codePage = qem::UserCodePage();
  const std::string programFileName = qem::ProgramFileName();
  // The program file's name is in the file system's encoding, UTF-8, whatever
  // the code page of the text; its letters follow the user's case rules.
  const std::unique_ptr<qem::CodePage> nameCodePage =
      qem::MakeCodePage("utf-8", codePage->language());
  const std::string titleBytes = qem::ApplicationTitleFor(programFileName, "/", *nameCodePage);
  const QString title = QFile::decodeName(QByteArray::fromStdString(titleBytes));
  QApplication::setApplicationName(title);
  QApplication::setDesktopFileName(QStringLiteral("qem2txt"));
  QApplication::setWindowIcon(MainIcon());
  // SIGTERM, SIGHUP and SIGINT close the window, as the user would.
  qem::qt::QuitRequests quitRequests;

  // 2. Form1, the main window; creating it runs FormCreate. An installed
  //    program's first start makes the user's own dictionary first.
  const std::string dictionaryFile =
      qem::PrepareDictionaryFile(qem::DictionaryPlacesOfThisProgram());
  qem::qt::MainWindow form1({*codePage, title, dictionaryFile, arguments.firstArgument});

  // 3. Form2, the entry dialog, hidden until Edit Dictionary shows it.
  qem::qt::EntryDialogWindow form2(*codePage, &form1);
  form1.attachForm2(form2);
  // From a request on, messages go to standard error: one request ends the
  // program even when the exit save has something to say.
  quitRequests.watch(form1, [&form1] { form1.quitRequested(); });
  if (quitRequests.received()) form1.quitRequested();

  // 4. Show the main window and run until it is closed.
  int exitCode = 0;
  if (!quitRequests.received()) {
    form1.keepWithinScreen();
    form1.show();
    exitCode = QApplication::exec();
  }

  // 5. FormDestroy saves the dictionary; the windows go with their scope.
  form1.destroyForm();
  return exitCode;
}

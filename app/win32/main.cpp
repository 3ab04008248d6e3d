// qem2txt.exe: the desktop program on the Windows API.
#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <string>

#include "platform/commandline.h"
#include "platform/program.h"
#include "ui/app_title.h"
#include "ui/quit_aware_display.h"
#include "ui/win32/common_dialogs.h"
#include "ui/win32/entry_dialog_window.h"
#include "ui/win32/main_window.h"

namespace {

int RunProgram(HINSTANCE instance) {
  using namespace qem;
  using namespace qem::win32;

  // The application: its title for error boxes, its window classes.
  const std::unique_ptr<CodePage> codePage = UserCodePage();
  const std::string title = ApplicationTitleFor(ProgramFileName(), "\\:", *codePage);
  ErrorBox box(title);
  QuitAwareErrorDisplay errors(box, title);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  MainWindow::RegisterWindowClasses(instance);
  EntryDialogWindow::RegisterWindowClass(instance);

  // An installed program's first start makes the user's own dictionary first.
  Form1Settings settings{*codePage, PrepareDictionaryFile(DictionaryPlacesOfThisProgram()),
                         FirstCommandLineArgument(GetCommandLineA())};

  // Form1 first (this runs FormCreate), then Form2, hidden.
  MainWindow form1(settings, errors);
  EntryDialogWindow form2(form1.handle());
  TForm2 entryDialog(form2);
  form1.form().attachForm2(entryDialog);
  return form1.run();  // FormDestroy runs as the main window is destroyed
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  try {
    return RunProgram(instance);
  } catch (const std::exception& error) {
    MessageBoxA(nullptr, error.what(), "qem2txt", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  return 1;
}

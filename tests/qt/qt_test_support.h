#pragma once
// A QApplication for the tests, a folder with a "dic.txt" for the main
// window, and a way to act on a modal dialog once it is up.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "ui/qt/entry_dialog_window.h"
#include "ui/qt/main_window.h"

namespace qem::qt::testing {

// The one application object of the test program (offscreen unless the
// environment chooses another platform).
QApplication& Application();

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// Calls `act` with the active modal widget as soon as one other than
// `notThis` is shown. Gives up after a few seconds.
void WhenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr);

// A temporary folder holding "dic.txt", removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::filesystem::path path(const char* name) const { return folder_ / name; }
  std::filesystem::path dicPath() const { return path("dic.txt"); }

 private:
  std::filesystem::path folder_;
};

// The program's two windows over a folder's dic.txt, as the program entry
// makes them.
struct Windows {
  explicit Windows(const TempFolder& folder, std::string commandLineFile = "",
                   const char* codePage = "1252", std::size_t paneCapacity = kPaneCapacity);
  std::unique_ptr<CodePage> codePage;
  std::unique_ptr<MainWindow> form1;
  std::unique_ptr<EntryDialogWindow> form2;

  // Shows Form1 and waits until it is the active window.
  void showActive();
};

// A folder with `dictionary` as its "dic.txt", and both windows over it
// with Form1 shown and active.
struct RunningProgram {
  explicit RunningProgram(std::string_view dictionary);
  MainWindow& form1() { return *windows.form1; }
  TempFolder folder;
  Windows windows;
};

template <typename Widget>
Widget* Child(QWidget& parent, const char* name) {
  return parent.findChild<Widget*>(QString::fromLatin1(name));
}

}  // namespace qem::qt::testing

#pragma once
// The main window's logic (TForm1): the source and result panes, the
// dictionary list it owns for the whole run, and the command handlers. The
// handlers throw; the toolkit binding runs each one through RunHandler.

#include <memory>
#include <optional>
#include <string>

#include "core/dictionary_file.h"
#include "core/textlines.h"
#include "platform/codepage.h"
#include "ui/busy_cursor.h"
#include "ui/editdic.h"
#include "ui/error_display.h"
#include "ui/file_choosers.h"
#include "ui/pane.h"

namespace qem {

// The toolkit's parts of the main window.
struct Form1Controls {
  TextPane& memo1;  // source pane
  TextPane& memo2;  // result pane
  FileChooser& openDialog1;
  FileChooser& saveDialog1;
  BusyCursor& screenCursor;
  // The application frame's error box, for what must be said without
  // ending the handler that found it.
  ErrorDisplay& errorDisplay;
};

// What the program run gives the window.
struct Form1Settings {
  const CodePage& codePage;        // the user's code page and case rules
  std::string dictionaryFileName;  // "dic.txt" beside the program
  std::string commandLineFile;     // the first command-line argument, "" for none
};

class TForm1 {
 public:
  TForm1(const Form1Controls& controls, Form1Settings settings);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  TextPane& Memo1;
  TextPane& Memo2;
  // Created by FormCreate, released by FormDestroy; null outside that span.
  std::unique_ptr<LineList> DicList;

  // The entry dialog is created after the main window; Action1Execute needs it.
  void attachForm2(TForm2& form2) { form2_ = &form2; }

  // Creates and loads DicList, then loads and converts the command-line
  // file. A dictionary whose lines do not hold it whole is said at once, in
  // the error box, and the start goes on.
  void FormCreate();
  void Button1Click();  // Load
  // Load without the dialog, as Load does once a file is chosen: the file
  // named on the command line, or one dropped on the window.
  void LoadSourceFile(const std::string& fileName);
  void Button2Click();    // Save
  void Button5Click();    // Reload Dictionary; says what FormCreate says of the dictionary
  void Action1Execute();  // Edit Dictionary (Ctrl+E)
  void Action2Execute();  // ReConvert (Ctrl+R)
  // Saves DicList to "dic.txt" so that no entry is lost (see DictionaryFile),
  // then releases it.
  void FormDestroy();

  // What this run did to DicList through Edit Dictionary since the last load.
  const DictionaryChanges& dictionaryChanges() const { return dictionaryFile_.changes(); }

 private:
  FileChooser& openDialog1_;
  FileChooser& saveDialog1_;
  BusyCursor& screenCursor_;
  ErrorDisplay& errorDisplay_;
  Form1Settings settings_;
  TForm2* form2_ = nullptr;
  DictionaryFile dictionaryFile_;
  // The message of the failure that cut the result pane short, while it
  // holds such a result; nullopt when it holds a whole conversion (or none).
  std::optional<std::string> resultFailure_;
};

}  // namespace qem

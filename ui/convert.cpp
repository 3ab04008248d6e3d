#include "ui/convert.h"

#include <new>
#include <stdexcept>
#include <string>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "core/dictionary_text.h"
#include "core/engine/piece_conversion.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/recovery_notices.h"

namespace qem {
namespace {

const LineList kNoEntries;

// Says what recovery did or kept (a save cut short found in a file the
// command read or wrote) when the command ends, one box each, before the
// command's own failure if there is one.
class RecoveryTold {
 public:
  explicit RecoveryTold(ErrorDisplay& display) : display_(display) {}
  ~RecoveryTold() {
    try {
      for (const std::string& notice : TakeRecoveryNotices()) ShowMessageIn(display_, notice);
    } catch (...) {
      // Nothing more can be shown.
    }
  }
  RecoveryTold(const RecoveryTold&) = delete;
  RecoveryTold& operator=(const RecoveryTold&) = delete;

 private:
  ErrorDisplay& display_;
};

}  // namespace

TForm1::TForm1(const Form1Controls& controls, Form1Settings settings)
    : Memo1(controls.memo1),
      Memo2(controls.memo2),
      openDialog1_(controls.openDialog1),
      saveDialog1_(controls.saveDialog1),
      screenCursor_(controls.screenCursor),
      errorDisplay_(controls.errorDisplay),
      settings_(std::move(settings)),
      dictionaryFile_(settings_.dictionaryFileName, settings_.codePage) {}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  DicList = std::make_unique<LineList>();
  const RecoveryTold told(errorDisplay_);
  dictionaryFile_.load(*DicList);
  // Said now, while entries can still be kept elsewhere, not only when the
  // exit save cannot write them.
  if (const std::string& why = dictionaryFile_.notWhole(); !why.empty()) {
    const std::string& name = settings_.dictionaryFileName;
    const std::string message = EntriesCannotBeSavedMessage(name, why);
    ShowMessageIn(errorDisplay_, message, message.size() - why.size() - 1 - name.size(),
                  name.size());
  }
  if (settings_.commandLineFile.empty()) return;
  LoadSourceFile(settings_.commandLineFile);
}

void TForm1::LoadSourceFile(const std::string& fileName) {
  Memo1.setText(ReadPaneText(fileName, settings_.codePage, Memo1.capacity()));
  Action2Execute();
}

void TForm1::Button1Click() {
  const std::optional<std::string> fileName = openDialog1_.execute();
  if (!fileName) return;
  LoadSourceFile(*fileName);
}

void TForm1::Button2Click() {
  // A result cut off by a failed conversion is never written as if whole.
  if (resultFailure_)
    throw Error(ErrorKind::ResultIncomplete, ResultIncompleteMessage(*resultFailure_));
  const std::optional<std::string> fileName = saveDialog1_.execute();
  if (!fileName) return;
  const RecoveryTold told(errorDisplay_);
  WriteWholeFile(*fileName, Memo2.text());
}

void TForm1::Button5Click() {
  if (!DicList) DicList = std::make_unique<LineList>();
  const RecoveryTold told(errorDisplay_);
  dictionaryFile_.load(*DicList);
  if (const std::string& why = dictionaryFile_.notWhole(); !why.empty()) {
    throw Error(ErrorKind::DictionaryNotPlainText,
                EntriesCannotBeSavedMessage(settings_.dictionaryFileName, why));
  }
}

void TForm1::Action1Execute() {
  if (form2_ == nullptr) throw std::logic_error("The entry dialog is not created");
  if (!DicList) DicList = std::make_unique<LineList>();
  EditDictionaryEntry(*DicList, Memo1.selectedText(), *form2_, settings_.codePage,
                      &dictionaryFile_.changes());
}

void TForm1::Action2Execute() {
  BusyCursorScope busy(screenCursor_);
  // The source pane is read and the result pane filled piece by piece as the
  // conversion goes: neither text is copied whole out of its widget. When the
  // conversion fails, the result pane keeps the lines converted before.
  const LineList& dictionary = DicList ? *DicList : kNoEntries;
  // Until the conversion is done the result pane holds only part of it;
  // when it fails, Save says so instead of writing the part.
  resultFailure_ = std::string(kTextExceedsMemoCapacity);
  try {
    Memo2.setTextInPieces(Memo1.roomHint(), [&](const TextPane::PieceSink& result) {
      PieceConversion conversion(dictionary, settings_.codePage, result, Memo2.capacity(),
                                 [this] { screenCursor_.stillBusy(); });
      Memo1.forEachTextPiece([&](std::string_view piece) { conversion.add(piece); });
      conversion.finish();
    });
  } catch (const std::bad_alloc&) {
    resultFailure_ = std::string(kOutOfMemory);
    Memo2.showEnd();
    throw;
  } catch (const std::exception& failure) {
    resultFailure_ = failure.what();
    Memo2.showEnd();
    throw;
  }
  resultFailure_.reset();
}

void TForm1::FormDestroy() {
  std::unique_ptr<LineList> list = std::move(DicList);  // released on every path
  const RecoveryTold told(errorDisplay_);
  if (list) dictionaryFile_.saveAtExit(*list);
}

}  // namespace qem

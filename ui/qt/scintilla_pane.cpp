#include "ui/qt/scintilla_pane.h"

#include <Qsci/qscicommandset.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <array>
#include <cstdint>

#include "platform/errors.h"
#include "ui/qt/window_font.h"
#include "ui/word_selection.h"

namespace qem::qt {
namespace {

using Sci = QsciScintillaBase;

// Texts the program sets up to this size reach the widget's listeners (the
// accessibility layer among them) as insertions; larger ones do not.
constexpr std::size_t kLargestAnnouncedText = std::size_t{1} << 20;

// Scintilla's key definition: the key code and the modifiers above it.
constexpr int KeyDefinition(int key, int modifiers) { return key | (modifiers << 16); }

struct KeyBinding {
  int key;
  int modifiers;
  int command;
};

constexpr int kShift = Sci::SCMOD_SHIFT;
constexpr int kCtrl = Sci::SCMOD_CTRL;
constexpr int kAlt = Sci::SCMOD_ALT;

// The keys of a plain multi-line text box, and nothing of a code editor's.
constexpr std::array kPlainTextBoxKeys{
    KeyBinding{Sci::SCK_LEFT, 0, Sci::SCI_CHARLEFT},
    KeyBinding{Sci::SCK_LEFT, kShift, Sci::SCI_CHARLEFTEXTEND},
    KeyBinding{Sci::SCK_LEFT, kCtrl, Sci::SCI_WORDLEFT},
    KeyBinding{Sci::SCK_LEFT, kCtrl | kShift, Sci::SCI_WORDLEFTEXTEND},
    KeyBinding{Sci::SCK_RIGHT, 0, Sci::SCI_CHARRIGHT},
    KeyBinding{Sci::SCK_RIGHT, kShift, Sci::SCI_CHARRIGHTEXTEND},
    KeyBinding{Sci::SCK_RIGHT, kCtrl, Sci::SCI_WORDRIGHT},
    KeyBinding{Sci::SCK_RIGHT, kCtrl | kShift, Sci::SCI_WORDRIGHTEXTEND},
    KeyBinding{Sci::SCK_UP, 0, Sci::SCI_LINEUP},
    KeyBinding{Sci::SCK_UP, kShift, Sci::SCI_LINEUPEXTEND},
    KeyBinding{Sci::SCK_UP, kCtrl, Sci::SCI_LINEUP},
    KeyBinding{Sci::SCK_UP, kCtrl | kShift, Sci::SCI_LINEUPEXTEND},
    KeyBinding{Sci::SCK_DOWN, 0, Sci::SCI_LINEDOWN},
    KeyBinding{Sci::SCK_DOWN, kShift, Sci::SCI_LINEDOWNEXTEND},
    KeyBinding{Sci::SCK_DOWN, kCtrl, Sci::SCI_LINEDOWN},
    KeyBinding{Sci::SCK_DOWN, kCtrl | kShift, Sci::SCI_LINEDOWNEXTEND},
    KeyBinding{Sci::SCK_HOME, 0, Sci::SCI_HOME},
    KeyBinding{Sci::SCK_HOME, kShift, Sci::SCI_HOMEEXTEND},
    KeyBinding{Sci::SCK_HOME, kCtrl, Sci::SCI_DOCUMENTSTART},
    KeyBinding{Sci::SCK_HOME, kCtrl | kShift, Sci::SCI_DOCUMENTSTARTEXTEND},
    KeyBinding{Sci::SCK_END, 0, Sci::SCI_LINEEND},
    KeyBinding{Sci::SCK_END, kShift, Sci::SCI_LINEENDEXTEND},
    KeyBinding{Sci::SCK_END, kCtrl, Sci::SCI_DOCUMENTEND},
    KeyBinding{Sci::SCK_END, kCtrl | kShift, Sci::SCI_DOCUMENTENDEXTEND},
    KeyBinding{Sci::SCK_PRIOR, 0, Sci::SCI_PAGEUP},
    KeyBinding{Sci::SCK_PRIOR, kShift, Sci::SCI_PAGEUPEXTEND},
    KeyBinding{Sci::SCK_NEXT, 0, Sci::SCI_PAGEDOWN},
    KeyBinding{Sci::SCK_NEXT, kShift, Sci::SCI_PAGEDOWNEXTEND},
    KeyBinding{Sci::SCK_DELETE, 0, Sci::SCI_CLEAR},
    KeyBinding{Sci::SCK_DELETE, kShift, Sci::SCI_CUT},
    KeyBinding{Sci::SCK_INSERT, kShift, Sci::SCI_PASTE},
    KeyBinding{Sci::SCK_INSERT, kCtrl, Sci::SCI_COPY},
    KeyBinding{Sci::SCK_BACK, 0, Sci::SCI_DELETEBACK},
    KeyBinding{Sci::SCK_BACK, kShift, Sci::SCI_DELETEBACK},
    KeyBinding{Sci::SCK_BACK, kAlt, Sci::SCI_UNDO},
    KeyBinding{Sci::SCK_RETURN, 0, Sci::SCI_NEWLINE},
    KeyBinding{Sci::SCK_RETURN, kShift, Sci::SCI_NEWLINE},
    KeyBinding{Sci::SCK_TAB, kCtrl, Sci::SCI_TAB},
    KeyBinding{Sci::SCK_ESCAPE, 0, Sci::SCI_CANCEL},
    KeyBinding{'A', kCtrl, Sci::SCI_SELECTALL},
    KeyBinding{'C', kCtrl, Sci::SCI_COPY},
    KeyBinding{'X', kCtrl, Sci::SCI_CUT},
    KeyBinding{'V', kCtrl, Sci::SCI_PASTE},
    KeyBinding{'Z', kCtrl, Sci::SCI_UNDO},
    KeyBinding{'Y', kCtrl, Sci::SCI_REDO},
};

// Scintilla's code for a Qt key, or 0 for a key it has no code for.
int ScintillaKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return Sci::SCK_LEFT;
    case Qt::Key_Right:
      return Sci::SCK_RIGHT;
    case Qt::Key_Up:
      return Sci::SCK_UP;
    case Qt::Key_Down:
      return Sci::SCK_DOWN;
    case Qt::Key_Home:
      return Sci::SCK_HOME;
    case Qt::Key_End:
      return Sci::SCK_END;
    case Qt::Key_PageUp:
      return Sci::SCK_PRIOR;
    case Qt::Key_PageDown:
      return Sci::SCK_NEXT;
    case Qt::Key_Delete:
      return Sci::SCK_DELETE;
    case Qt::Key_Insert:
      return Sci::SCK_INSERT;
    case Qt::Key_Backspace:
      return Sci::SCK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Sci::SCK_RETURN;
    case Qt::Key_Tab:
      return Sci::SCK_TAB;
    case Qt::Key_Escape:
      return Sci::SCK_ESCAPE;
    default:
      return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) ? qtKey : 0;
  }
}

int ScintillaModifiersOf(Qt::KeyboardModifiers modifiers) {
  int result = 0;
  if (modifiers & Qt::ShiftModifier) result |= kShift;
  if (modifiers & Qt::ControlModifier) result |= kCtrl;
  if (modifiers & Qt::AltModifier) result |= kAlt;
  return result;
}

// The font Scintilla builds for a style from `font`: the application font
// with the style's family, size, weight and italic, and nothing else of
// `font`. Scintilla measures text with it, while Qt draws with it resolved
// against the widget's font, so every other property of the widget's font
// must be the application font's too.
QFont AsScintillaBuildsIt(const QFont& font) {
  QFont built;
  built.setStyleStrategy(QFont::PreferDefault);
  built.setFamily(font.family());
  built.setPointSizeF(font.pointSizeF());
  built.setWeight(font.weight());
  built.setItalic(font.italic());
  // Fixed in every property: nothing is inherited from the window, where a
  // stretch, a spacing or a hinting would draw the text wider or narrower
  // than it was measured, and the caret and selection away from the glyphs.
  built.setResolveMask(QFont::AllPropertiesResolved);
  return built;
}

bool IsPlainTextBoxKey(const QKeyEvent& event) {
  const int key = ScintillaKeyOf(event.key());
  const int modifiers = ScintillaModifiersOf(event.modifiers());
  for (const KeyBinding& binding : kPlainTextBoxKeys) {
    if (binding.key == key && binding.modifiers == modifiers) return true;
  }
  return false;
}

}  // namespace

PaneEditor::PaneEditor(QWidget* parent) : QsciScintilla(parent), document_(*this) {
  setUtf8(true);
  const QFont font = AsScintillaBuildsIt(PaneFont(WindowFont(), logicalDpiY()));
  setFont(font);           // the styles
  QWidget::setFont(font);  // what the text is drawn with
  setEolMode(EolWindows);
  SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL);
  setWrapMode(WrapNone);
  setFolding(NoFoldStyle);
  setAutoIndent(false);
  setBraceMatching(NoBraceMatch);
  setAutoCompletionSource(AcsNone);
  setCaretLineVisible(false);
  setIndentationGuides(false);
  for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
  SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);
  SendScintilla(SCI_SETMARGINRIGHT, 0UL, 2L);
  SendScintilla(SCI_SETHSCROLLBAR, 1UL);
  SendScintilla(SCI_SETVSCROLLBAR, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  SendScintilla(SCI_SETMULTIPLESELECTION, 0UL);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  showSelectionActive(false);
  assignPlainTextBoxKeys();
}

void PaneEditor::showSelectionActive(bool active) {
  const QPalette& colours = palette();
  QColor back = colours.color(QPalette::Active, QPalette::Highlight);
  QColor text = colours.color(QPalette::Active, QPalette::HighlightedText);
  if (!active) {
    // The inactive highlight; where the style draws it as the active one,
    // the window's face colour, as a selection without the keyboard looks.
    const QColor inactive = colours.color(QPalette::Inactive, QPalette::Highlight);
    const bool distinct = inactive != back;
    back = distinct ? inactive : colours.color(QPalette::Active, QPalette::Button);
    text = distinct ? colours.color(QPalette::Inactive, QPalette::HighlightedText)
                    : colours.color(QPalette::Active, QPalette::ButtonText);
  }
  setSelectionBackgroundColor(back);
  setSelectionForegroundColor(text);
}

void PaneEditor::focusInEvent(QFocusEvent* event) {
  showSelectionActive(true);
  QsciScintilla::focusInEvent(event);
}

void PaneEditor::focusOutEvent(QFocusEvent* event) {
  // A popup (a menu) takes the keyboard only for a moment.
  if (event->reason() != Qt::PopupFocusReason) showSelectionActive(false);
  QsciScintilla::focusOutEvent(event);
}

void PaneEditor::assignPlainTextBoxKeys() {
  standardCommands()->clearKeys();
  standardCommands()->clearAlternateKeys();
  SendScintilla(SCI_CLEARALLCMDKEYS);
  for (const KeyBinding& binding : kPlainTextBoxKeys) {
    SendScintilla(SCI_ASSIGNCMDKEY,
                  static_cast<unsigned long>(KeyDefinition(binding.key, binding.modifiers)),
                  static_cast<long>(binding.command));
  }
}

QString DraggedLocalFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  return urls.isEmpty() || !urls.front().isLocalFile() ? QString() : urls.front().toLocalFile();
}

void PaneEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedLocalFile(event->mimeData()).isEmpty()) return event->ignore();
  QsciScintilla::dragEnterEvent(event);
}

void PaneEditor::dragMoveEvent(QDragMoveEvent* event) {
  if (!DraggedLocalFile(event->mimeData()).isEmpty()) return event->ignore();
  QsciScintilla::dragMoveEvent(event);
}

void PaneEditor::dropEvent(QDropEvent* event) {
  if (!DraggedLocalFile(event->mimeData()).isEmpty()) return event->ignore();
  QsciScintilla::dropEvent(event);
}

bool PaneEditor::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A Ctrl or Alt key that a plain text box does not use goes to the
    // window's shortcuts (Ctrl+E, Ctrl+R) instead of the editor.
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if ((keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !IsPlainTextBoxKey(*keyEvent)) {
      keyEvent->ignore();
      return true;
    }
  }
  return QsciScintilla::event(event);
}

void PaneEditor::keyPressEvent(QKeyEvent* event) {
  const bool plainTab = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (plainTab && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    // As in a text box that takes no tabs: Tab moves to the next control.
    QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                !(event->modifiers() & Qt::ShiftModifier));
    return;
  }
  if (event->modifiers() == Qt::ControlModifier && !IsPlainTextBoxKey(*event)) {
    event->ignore();  // Ctrl with a key a text box does not use types nothing
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void PaneEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  QsciScintilla::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The editor holds the text's UTF-8 display form, in which every blank is
  // the blank it was and every character of the code page one sequence: the
  // rule gives the same word on it as on the code page's bytes.
  static const std::unique_ptr<CodePage> kDisplayForm = MakeCodePage("utf-8");
  const QPoint point = event->position().toPoint();
  const long at = SendScintilla(SCI_CHARPOSITIONFROMPOINT, static_cast<unsigned long>(point.x()),
                                static_cast<long>(point.y()));
  if (at < 0) return;
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
  const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  if (end < start || at < start) return;
  const auto* text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(
      SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
  const ByteRange word =
      DoubleClickedWord(std::string_view(text, static_cast<std::size_t>(end - start)),
                        static_cast<std::size_t>(at - start), *kDisplayForm);
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start + static_cast<long>(word.start)),
                start + static_cast<long>(word.end));
}

std::string ScintillaTextPane::fromDisplay(std::string_view display) const {
  if (codePage_.kind() == CodePage::Kind::Utf8) return std::string(display);
  return codePage_.fromUtf8(display);
}

std::string ScintillaTextPane::text() const {
  const auto length = static_cast<std::size_t>(editor_.SendScintilla(Sci::SCI_GETLENGTH));
  const auto* data = reinterpret_cast<const char*>(
      static_cast<std::intptr_t>(editor_.SendScintilla(Sci::SCI_GETCHARACTERPOINTER)));
  return fromDisplay(std::string_view(data, length));
}

std::string ScintillaTextPane::selectedText() const {
  const long start = editor_.SendScintilla(Sci::SCI_GETSELECTIONSTART);
  const long end = editor_.SendScintilla(Sci::SCI_GETSELECTIONEND);
  if (end <= start) return {};
  const auto* data = reinterpret_cast<const char*>(static_cast<std::intptr_t>(editor_.SendScintilla(
      Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
  return fromDisplay(std::string_view(data, static_cast<std::size_t>(end - start)));
}

// Calls `visit` with the display form of `bytes`, piece by piece, so that the
// whole text never exists twice: the widget's copy and a converted one. A
// piece ends after a line feed, which no double-byte character contains.
template <class Visit>
void ScintillaTextPane::forEachDisplayPiece(std::string_view bytes, Visit visit) const {
  if (codePage_.kind() == CodePage::Kind::Utf8) return visit(bytes);
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  while (!bytes.empty()) {
    std::size_t end = bytes.size();
    if (end > kPieceBytes) {
      const std::size_t lineFeed = bytes.find('\n', kPieceBytes - 1);
      if (lineFeed != std::string_view::npos) end = lineFeed + 1;
    }
    visit(std::string_view(codePage_.toUtf8(bytes.substr(0, end))));
    bytes.remove_prefix(end);
  }
}

void ScintillaTextPane::reserveRoom(std::size_t displaySize) {
  // Room first: when the editor cannot get it, its old text is still whole.
  // Two bytes more than the text, or the pointer to the whole text that
  // text() asks for would grow the buffer by a copy.
  editor_.SendScintilla(Sci::SCI_SETSTATUS, 0UL);
  editor_.SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(displaySize + 2));
  if (editor_.SendScintilla(Sci::SCI_GETSTATUS) != Sci::SC_STATUS_OK) {
    editor_.SendScintilla(Sci::SCI_SETSTATUS, 0UL);
    ThrowTextExceedsCapacity();
  }
}

void ScintillaTextPane::beginFill(bool quiet) {
  // The widget turns each inserted or deleted text, whole, into a wide string
  // for its listeners: for a text of megabytes that copy (twice the bytes)
  // was the largest memory and a good part of the time of a load.
  quietFill_ = quiet;
  if (quiet) editor_.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
  editor_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
  editor_.SendScintilla(Sci::SCI_SETSCROLLWIDTH, 1UL);
  editor_.SendScintilla(Sci::SCI_CLEARALL);
}

void ScintillaTextPane::appendDisplayForm(std::string_view bytes) {
  forEachDisplayPiece(bytes, [this](std::string_view piece) {
    editor_.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<std::uintptr_t>(piece.size()),
                          piece.data());
    if (editor_.SendScintilla(Sci::SCI_GETSTATUS) != Sci::SC_STATUS_OK) {
      editor_.SendScintilla(Sci::SCI_SETSTATUS, 0UL);
      ThrowTextExceedsCapacity();
    }
  });
}

void ScintillaTextPane::endFill() {
  editor_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
  editor_.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  editor_.SendScintilla(Sci::SCI_GOTOPOS, 0UL);
  if (quietFill_)
    editor_.SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask_));
  quietFill_ = false;
}

void ScintillaTextPane::replaceText(std::string_view bytes) {
  // UTF-8 bytes go in as they are, invalid ones included; other code pages
  // are shown through their lossless UTF-8 form, measured first and then
  // converted again piece by piece into the widget.
  std::size_t displaySize = 0;
  forEachDisplayPiece(bytes, [&](std::string_view piece) { displaySize += piece.size(); });
  reserveRoom(displaySize);
  const auto oldLength = static_cast<std::size_t>(editor_.SendScintilla(Sci::SCI_GETLENGTH));
  beginFill(displaySize > kLargestAnnouncedText || oldLength > kLargestAnnouncedText);
  try {
    appendDisplayForm(bytes);
  } catch (...) {
    endFill();
    throw;
  }
  endFill();
}

void ScintillaTextPane::showEnd() {
  editor_.SendScintilla(Sci::SCI_DOCUMENTEND);
  editor_.SendScintilla(Sci::SCI_SCROLLCARET);
}

std::size_t ScintillaTextPane::roomHint() const {
  return static_cast<std::size_t>(editor_.SendScintilla(Sci::SCI_GETLENGTH));
}

void ScintillaTextPane::forEachTextPiece(const std::function<void(std::string_view)>& visit) const {
  constexpr std::size_t kPieceBytes = std::size_t{4} << 20;
  // The length and the buffer are asked for again for each piece: what
  // `visit` does may let the editor change.
  for (std::size_t pos = 0;;) {
    const auto length = static_cast<std::size_t>(editor_.SendScintilla(Sci::SCI_GETLENGTH));
    if (pos >= length) return;
    const std::string_view display(reinterpret_cast<const char*>(static_cast<std::intptr_t>(
                                       editor_.SendScintilla(Sci::SCI_GETCHARACTERPOINTER))),
                                   length);
    std::size_t end = length;
    if (length - pos > kPieceBytes) {
      const std::size_t lineBreak = display.find("\r\n", pos + kPieceBytes - 1);
      if (lineBreak != std::string_view::npos) end = lineBreak + 2;
    }
    visit(fromDisplay(display.substr(pos, end - pos)));
    pos = end;
  }
}

void ScintillaTextPane::startPieces(std::size_t roomHint) {
  fillingInPieces_ = roomHint > kLargestAnnouncedText;
  if (!fillingInPieces_) return TextPane::startPieces(roomHint);
  reserveRoom(roomHint);
  beginFill(true);
}

void ScintillaTextPane::appendPiece(std::string_view bytes) {
  if (!fillingInPieces_) return TextPane::appendPiece(bytes);
  appendDisplayForm(bytes);
}

void ScintillaTextPane::finishPieces() {
  if (!fillingInPieces_) return TextPane::finishPieces();
  fillingInPieces_ = false;
  endFill();
}

}  // namespace qem::qt

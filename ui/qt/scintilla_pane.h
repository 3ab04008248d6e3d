#pragma once
class QMimeData;

// The text panes on QScintilla: the editor widget set up as a plain text box,
// and the TextPane that carries bytes in the user's code page into it.

#include <Qsci/qsciscintilla.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "ui/pane.h"
#include "ui/qt/styleless_document.h"

namespace qem::qt {

// A plain multi-line text box: UTF-8 inside, CR LF line breaks (pasted ones
// converted), no wrapping, both scroll bars, no margins, folding or styling,
// and only the key bindings of a plain text box. Tab moves the focus. Its
// document keeps no style bytes.
class PaneEditor : public QsciScintilla {
 public:
  explicit PaneEditor(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  // Dragged files are left to the window, which loads them; text is dropped in.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A double-click selects the word under the pointer by the panes' own
  // rule (DoubleClickedWord), which breaks at blanks only.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The selection is drawn in the active colours while the pane has the
  // keyboard and in the inactive ones when it has lost it, as an edit box's.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showSelectionActive(bool active);
  void assignPlainTextBoxKeys();

  StylelessDocument document_;  // first: the document's settings go on it
};

// The local file that `data` drags, or "" when it drags none.
QString DraggedLocalFile(const QMimeData* data);

class ScintillaTextPane : public TextPane {
 public:
  ScintillaTextPane(PaneEditor& editor, const CodePage& codePage,
                    std::size_t capacity = kPaneCapacity)
      : TextPane(capacity),
        editor_(editor),
        codePage_(codePage),
        eventMask_(editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)) {}

  std::string text() const override;
  std::string selectedText() const override;
  // Pieces of about 4 MiB of the editor's text, each ending after a line
  // break but the last.
  void forEachTextPiece(const std::function<void(std::string_view)>& visit) const override;
  // The length of the editor's text in its display form.
  std::size_t roomHint() const override;
  void showEnd() override;
  PaneEditor& editor() { return editor_; }

 protected:
  void replaceText(std::string_view bytes) override;
  // A text of more than 1 MiB to come goes into the editor piece by piece,
  // in room reserved for `roomHint` bytes first (the editor regrows by a
  // copy past it); a smaller one is gathered and set at once.
  void startPieces(std::size_t roomHint) override;
  void appendPiece(std::string_view bytes) override;
  void finishPieces() override;

 private:
  std::string fromDisplay(std::string_view display) const;
  template <class Visit>
  void forEachDisplayPiece(std::string_view bytes, Visit visit) const;
  void reserveRoom(std::size_t displaySize);
  void beginFill(bool quiet);
  void appendDisplayForm(std::string_view bytes);
  void endFill();

  PaneEditor& editor_;
  const CodePage& codePage_;
  bool fillingInPieces_ = false;  // the pieces go straight into the editor
  bool quietFill_ = false;        // the editor's modification events are off
  // The editor's events, given back after every quiet fill, also when a fill
  // ran inside another (a handler run while the window handles events).
  const long eventMask_;
};

}  // namespace qem::qt

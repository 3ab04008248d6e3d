#pragma once
// The text panes and the dialog's fields over native EDIT controls. Each
// keeps the bytes it was last given: while the user has not changed the
// control since, those bytes are its text, so that bytes the control cannot
// show exactly (a broken double-byte sequence, line breaks in a single-line
// field) still come back as they went in.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "ui/entry_dialog.h"
#include "ui/pane.h"

namespace qem::win32 {

// Styles of a multi-line pane: both scroll bars, no wrapping.
inline constexpr DWORD kMemoStyle = WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;

// Makes a multi-line EDIT behave as a pane: its text limit raised to the
// shared capacity, Tab and Escape left to the window's keyboard navigation
// instead of typing a tab or closing the window, and a double-click
// selecting a word by the panes' rule in `codePage` (which must outlive it).
void PrepareMemo(HWND memo, const CodePage& codePage);

// The bytes last put into a control, and the length the control showed for
// them: while the control is unchanged, those bytes are its text.
struct LastSetText {
  std::string bytes;
  int shownLength = 0;
};

class EditPane final : public TextPane {
 public:
  EditPane() = default;
  void attach(HWND edit) { edit_ = edit; }
  HWND handle() const { return edit_; }

  std::string text() const override;
  std::string selectedText() const override;
  void showEnd() override;

 protected:
  void replaceText(std::string_view bytes) override;

 private:
  HWND edit_ = nullptr;
  LastSetText lastSet_;
};

class EditField final : public LineEdit {
 public:
  EditField() = default;
  void attach(HWND edit) { edit_ = edit; }
  HWND handle() const { return edit_; }

  std::string text() const override;
  void setText(std::string_view bytes) override;
  bool readOnly() const override;
  void setReadOnly(bool readOnly) override;

 private:
  HWND edit_ = nullptr;
  LastSetText lastSet_;
};

// The selected text of an EDIT control as bytes in the ANSI code page.
std::string SelectedTextA(HWND edit);

}  // namespace qem::win32

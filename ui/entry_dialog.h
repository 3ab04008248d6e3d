#pragma once
// The entry dialog's controls as the window logic sees them: two single-line
// edits and a modal run that ends with Ok or Cancel. Each toolkit supplies
// the window behind it.

#include <string>
#include <string_view>

namespace qem {

// A dialog's result, numbered as the dialog buttons report it.
enum class ModalResult { Ok = 1, Cancel = 2 };

class LineEdit {
 public:
  virtual ~LineEdit() = default;
  // Bytes in the user's code page, exactly as set or typed (line breaks
  // from a selection included).
  virtual std::string text() const = 0;
  virtual void setText(std::string_view bytes) = 0;
  virtual bool readOnly() const = 0;
  virtual void setReadOnly(bool readOnly) = 0;
};

class EntryDialog {
 public:
  virtual ~EntryDialog() = default;
  virtual LineEdit& keyEdit() = 0;          // Edit1, "QEM string"
  virtual LineEdit& replacementEdit() = 0;  // Edit2, "Text string"
  // Shows the dialog modally over the main window until Ok, Cancel or the
  // close box (Cancel) ends it. The dialog's fields keep their text after.
  virtual ModalResult showModal() = 0;
};

}  // namespace qem

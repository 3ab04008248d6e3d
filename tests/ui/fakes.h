#pragma once
// Plain stand-ins for the toolkit's widgets, so that the window logic runs
// without any toolkit.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/textlines.h"
#include "ui/busy_cursor.h"
#include "ui/entry_dialog.h"
#include "ui/error_display.h"
#include "ui/file_choosers.h"
#include "ui/pane.h"

namespace qem::testing {

// A pane over a string. It holds kMemoCapacity (64 MiB) unless told
// otherwise, far less than a desktop pane does, so that the tests at its
// boundary stay small; the real capacity has tests of its own.
class FakePane : public TextPane {
 public:
  explicit FakePane(std::size_t capacity = kMemoCapacity) : TextPane(capacity) {}
  std::string text() const override { return text_; }
  std::string selectedText() const override { return selection; }
  std::string selection;
  int replaceCount = 0;

 protected:
  void replaceText(std::string_view bytes) override {
    text_ = bytes;
    ++replaceCount;
  }

 private:
  std::string text_;
};

class FakeChooser : public FileChooser {
 public:
  std::optional<std::string> execute() override {
    ++runs;
    return answer;
  }
  std::optional<std::string> answer;  // nullopt: the user cancels
  int runs = 0;
};

class FakeCursor : public BusyCursor {
 public:
  void showBusy() override {
    busy = true;
    ++busyCount;
  }
  void showDefault() noexcept override { busy = false; }
  bool busy = false;
  int busyCount = 0;
};

// Read-only is only remembered, not enforced: setText works either way, as program code must be
// able to fill a locked field.
class FakeLineEdit : public LineEdit {
 public:
  std::string text() const override { return text_; }
  void setText(std::string_view bytes) override { text_ = bytes; }
  bool readOnly() const override { return readOnly_; }
  void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }

 private:
  // Not empty on purpose of the checks: a field that the window logic forgets to set shows up as
  // "left over" in the dialog's snapshot.
  std::string text_ = "left over";
  bool readOnly_ = false;
};

// What the fields showed when the dialog opened.
struct DialogSnapshot {
  std::string key;
  std::string replacement;
  bool keyReadOnly = false;
};

class FakeEntryDialog : public EntryDialog {
 public:
  LineEdit& keyEdit() override { return key_; }
  LineEdit& replacementEdit() override { return replacement_; }
  // The snapshot is taken before the user function runs, so it holds what the program put into the
  // fields and not what was typed afterwards.
  ModalResult showModal() override {
    shown.push_back({key_.text(), replacement_.text(), key_.readOnly()});
    if (user) return user(key_, replacement_);
    return ModalResult::Cancel;
  }
  // The user's part: may type into the fields, returns how the dialog ends.
  std::function<ModalResult(LineEdit& key, LineEdit& replacement)> user;
  // One entry per opening, oldest first.
  std::vector<DialogSnapshot> shown;

 private:
  FakeLineEdit key_;
  FakeLineEdit replacement_;
};

class FakeErrorDisplay : public ErrorDisplay {
 public:
  void showError(std::string_view text) noexcept override { texts.emplace_back(text); }
  void showErrorNamingFile(std::string_view text, std::size_t nameStart,
                           std::size_t nameLength) noexcept override {
    names.emplace_back(text.substr(nameStart, nameLength));
    showError(text);
  }
  std::vector<std::string> texts;
  std::vector<std::string> names;  // the file names of texts that name one
};

}  // namespace qem::testing

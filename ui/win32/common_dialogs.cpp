#include "ui/win32/common_dialogs.h"

#include <commdlg.h>

namespace qem::win32 {
namespace {

// Room for a long path; the dialogs fail rather than cut a longer name.
constexpr DWORD kFileNameRoom = 32 * 1024;

std::optional<std::string> RunFileDialog(HWND owner, std::string_view filter,
                                         const char* defaultExtension, DWORD flags, bool save) {
  const std::string filters = CommonDialogFilter(filter);
  std::string fileName(kFileNameRoom, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = fileName.data();
  dialog.nMaxFile = kFileNameRoom;
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return std::nullopt;  // cancelled, or the dialog could not run
  fileName.resize(fileName.find('\0'));
  return fileName;
}

bool g_busy = false;

}  // namespace

std::string CommonDialogFilter(std::string_view filter) {
  std::string out;
  for (const FileFilter& entry : ParseFileFilter(filter)) {
    out += entry.description;
    out += '\0';
    for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
      if (i > 0) out += ';';
      out += entry.patterns[i];
    }
    out += '\0';
  }
  out += '\0';
  return out;
}

std::optional<std::string> OpenFileChooser::execute() {
  return RunFileDialog(owner_, kOpenDialogFilter, nullptr, 0, false);
}

std::optional<std::string> SaveFileChooser::execute() {
  const std::string extension(kSaveDialogDefaultExtension);
  return RunFileDialog(owner_, kSaveDialogFilter, extension.c_str(), 0, true);
}

void HourglassCursor::showBusy() {
  g_busy = true;
  eventsTaken_ = false;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void HourglassCursor::stillBusy() {
  constexpr DWORD kEveryMilliseconds = 50;
  const DWORD now = GetTickCount();
  if (eventsTaken_ && now - lastEvents_ < kEveryMilliseconds) return;
  MSG message;
  // Only paint messages are taken; messages sent by other threads are
  // delivered by the call itself, as the system requires of a live program.
  for (int i = 0; i < 64 && PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
    DispatchMessageA(&message);
  }
  lastEvents_ = GetTickCount();
  eventsTaken_ = true;
}

void HourglassCursor::showDefault() noexcept {
  g_busy = false;
  // The window under the mouse puts back its own cursor.
  POINT at{};
  GetCursorPos(&at);
  SetCursorPos(at.x, at.y);
}

bool HourglassCursor::IsBusy() { return g_busy; }

void ErrorBox::showError(std::string_view text) noexcept {
  try {
    const std::string message(text);
    // A window on its way out (the exit save) cannot own the box.
    HWND owner = GetActiveWindow();
    if (owner != nullptr && !IsWindowVisible(owner)) owner = nullptr;
    MessageBoxA(owner, message.c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : 0));
  } catch (...) {
    MessageBoxA(nullptr, "", title_.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
}

}  // namespace qem::win32

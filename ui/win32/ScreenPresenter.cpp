#include "ui/win32/ScreenPresenter.h"

#include "platform/OpenDocument.h"
#include "ui/win32/ScreenDialogs.h"

namespace ui::win32 {

HWND TScreenPresenter::Owner() const {
  // A box owned by a hidden window (the main window once it has closed)
  // would not show in the task bar; it then stands alone.
  return ::IsWindow(owner_) && ::IsWindowVisible(owner_) ? owner_ : nullptr;
}

void TScreenPresenter::ShowMessage(TMessageKind kind, const std::u16string& text) {
  ShowMessageBox(Owner(), ApplicationTitle(), text, kind == TMessageKind::Error);
}

std::u16string TScreenPresenter::BrowseForFolder(const TFolderRequest& request) {
  // The system's browser always offers a new-folder command; the request's
  // wish to leave it out cannot be granted.
  return win32::BrowseForFolder(Owner(), request.Prompt, request.StartFolder);
}

std::u16string TScreenPresenter::BrowseForSaveFile(const SaveFileRequest& request) {
  return win32::BrowseForSaveFile(Owner(), request.Title, request.StartFile);
}

void TScreenPresenter::ShowHelp() { help_.ShowModal(); }

std::u16string TScreenPresenter::OpenDocument(const std::u16string& path) {
  return platform::OpenDocument(path);
}

void TScreenPresenter::DebugOutput(const std::u16string& text) { win32::DebugOutput(text); }

void TScreenPresenter::Beep() { DefaultBeep(); }

}  // namespace ui::win32

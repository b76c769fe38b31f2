#pragma once
// The presenter of a Windows screen: message boxes captioned with the
// application's title, the system's folder browser, the modal help window,
// the shell's document opener, the default beep and the system's debug output.

#include "ui/Dialogs.h"
#include "ui/win32/FmHelp.h"
#include "ui/win32/Win32Api.h"

namespace ui::win32 {

class TScreenPresenter final : public TPresenter {
 public:
  // owner: the main window, which boxes and the browser are modal to.
  TScreenPresenter(HWND owner, TFrmHelp& help) : owner_(owner), help_(help) {}

  void ShowMessage(TMessageKind kind, const std::u16string& text) override;
  std::u16string BrowseForFolder(const TFolderRequest& request) override;
  std::u16string BrowseForSaveFile(const SaveFileRequest& request) override;
  void ShowHelp() override;
  std::u16string OpenDocument(const std::u16string& path) override;
  void DebugOutput(const std::u16string& text) override;
  void Beep() override;

 private:
  // The window a box belongs to: the main window while it is on the screen.
  HWND Owner() const;

  HWND owner_;
  TFrmHelp& help_;
};

}  // namespace ui::win32

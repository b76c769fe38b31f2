#pragma once
// The presenter of the Qt front end: message boxes, the folder browser, the
// modal help window, the document opener, the beep and the debug output;
// and how the program finds out whether it has a display.

#include <QByteArray>
#include <QString>

#include "ui/Dialogs.h"
#include "ui/qt/FmHelp.h"

namespace ui::qt {

class TScreenPresenter final : public TPresenter {
 public:
  explicit TScreenPresenter(TFrmHelp& help) : help_(help) {}

  void ShowMessage(TMessageKind kind, const std::u16string& text) override;
  std::u16string BrowseForFolder(const TFolderRequest& request) override;
  std::u16string BrowseForSaveFile(const SaveFileRequest& request) override;
  void ShowHelp() override;
  std::u16string OpenDocument(const std::u16string& path) override;
  void DebugOutput(const std::u16string& text) override;
  void Beep() override;

 private:
  TFrmHelp& help_;
};

// The platforms for Qt to try, in order, as QT_QPA_PLATFORM takes them: the
// user's own choice, else the windowing systems the environment names, and
// last the offscreen platform. A display that is named but cannot be opened
// (no server behind it, a stale DISPLAY that a scheduler passed on, no right
// to use it) then leaves the program running without one instead of ending
// it before it has done anything.
QByteArray PlatformsToTry();
// Whether a person can see what a platform of that name shows.
bool ShowsWindows(const QString& platformName);

}  // namespace ui::qt

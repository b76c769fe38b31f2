#include <utility>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemDrive.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace ui {

void TFrmMain::BEdtSourcePathRightButtonClick() {
  // The browser always opens at the system drive's root, whatever the field holds.
  const std::u16string chosen =
      ui::BrowseForFolder({u"Select Tarnivox Folder:", platform::SystemDriveRoot(), false});
  if (chosen.size() > 1) SetText(TControl::BEdtSourcePath, chosen);
}

void TFrmMain::BEdtDestinationPathRightButtonClick() {
  const std::u16string chosen =
      ui::BrowseForFolder({u"Select Destination Folder:", platform::SystemDriveRoot(), true});
  if (chosen.size() > 1) SetText(TControl::BEdtDestinationPath, chosen);
}

void TFrmMain::BEdtLogFileRightButtonClick() {
  // The dialog only names the file; its folder is made as for a typed path,
  // when the field is left or the run starts.
  const std::u16string chosen = ui::BrowseForSaveFile({u"Select Log File", logFile_});
  if (!chosen.empty()) SetText(TControl::BEdtLogFile, chosen);
}

bool TFrmMain::PathDropped(TControl field, std::u16string path) {
  const ui::form::TFieldHelp* help = ui::form::FindHelp(field);
  if (help == nullptr || !ui::form::IsKind(field, ui::form::TKind::PathEdit)) return false;
  if (path.empty() || platform::DirectoryExists(path) == help->HoldsAFile) return false;
  SetText(field, std::move(path));
  return true;
}

void TFrmMain::BEdtLogFileExit() {
  const std::u16string folder = platform::ExtractFolderPart(logFile_);
  if (folder.empty() || platform::DirectoryExists(folder)) return;
  if (!platform::ForceDirectories(folder)) ui::ShowMessage(u"Could not create directory " + folder);
}

}  // namespace ui

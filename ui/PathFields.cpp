#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

using ui::TControl;

namespace {

// Where the browser opens: the system drive's root, "/" on POSIX. On Windows
// this is the root of the program's own drive, the system drive for an
// installed program; the platform layer has no call for the system drive.
std::u16string SystemRoot() {
  return std::filesystem::path(platform::ExecutablePath()).root_path().u16string();
}

}  // namespace

void TFrmMain::BEdtSourcePathRightButtonClick() {
  // The browser always opens at the system drive's root, whatever the field holds.
  const std::u16string chosen = ui::BrowseForFolder({u"Select Tarnivox Folder:", SystemRoot(), false});
  if (chosen.size() > 1) SetText(TControl::BEdtSourcePath, chosen);
}

void TFrmMain::BEdtDestinationPathRightButtonClick() {
  const std::u16string chosen = ui::BrowseForFolder({u"Select Destination Folder:", SystemRoot(), true});
  if (chosen.size() > 1) SetText(TControl::BEdtDestinationPath, chosen);
}

void TFrmMain::BEdtLogFileExit() {
  const std::u16string folder = platform::ExtractFolderPart(logFile_);
  if (folder.empty() || platform::DirectoryExists(folder)) return;
  if (!platform::ForceDirectories(folder)) ui::ShowMessage(u"Could not create directory " + folder);
}

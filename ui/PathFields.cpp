#include <QDir>
#include <QLineEdit>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace {

void BrowseInto(QLineEdit& field, const QString& prompt, bool newFolderButton) {
  // The browser always opens at the system drive's root, whatever the field holds.
  const QString chosen = Dialogs::BrowseForFolder({prompt, QDir::rootPath(), newFolderButton});
  if (chosen.size() > 1) field.setText(QDir::toNativeSeparators(chosen));
}

}  // namespace

void TFrmMain::BEdtSourcePathRightButtonClick() {
  BrowseInto(*BEdtSourcePath, QStringLiteral("Select Tarnivox Folder:"), false);
}

void TFrmMain::BEdtDestinationPathRightButtonClick() {
  BrowseInto(*BEdtDestinationPath, QStringLiteral("Select Destination Folder:"), true);
}

void TFrmMain::BEdtLogFileExit() {
  const std::u16string folder = platform::ExtractFolderPart(BEdtLogFile->text().toStdU16String());
  if (folder.empty() || platform::DirectoryExists(folder)) return;
  if (!platform::ForceDirectories(folder))
    Dialogs::ShowMessage(QStringLiteral("Could not create directory ") + QString::fromStdU16String(folder));
}

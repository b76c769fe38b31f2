// A destination day folder takes the times of its source day folder.

#include "engine/TCopyFiles.h"

#include "platform/FolderTimes.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

namespace engine {

void TCopyFilesThread::CopyFolderTimes(const std::u16string& sourceFolder,
                                       const std::u16string& destinationFolder) {
  platform::TFolderTimes times;
  if (!ReadFolderTimes(sourceFolder, times)) return;
  // A destination that cannot be opened (none was reached, or it is gone)
  // is passed over without a line.
  const platform::TFolderHandle out(platform::ExcludeTrailingPathDelimiter(destinationFolder),
                                    platform::TFolderHandle::Access::WriteTimes);
  SetFolderTimes(out, times);
}

void TCopyFilesThread::CopyFolderTimes(const std::u16string& sourceFolder,
                                       const platform::TFolder& destination) {
  platform::TFolderTimes times;
  if (!ReadFolderTimes(sourceFolder, times)) return;
  const platform::TFolderHandle out(destination, platform::TFolderHandle::Access::WriteTimes);
  SetFolderTimes(out, times);
}

bool TCopyFilesThread::ReadFolderTimes(const std::u16string& sourceFolder, platform::TFolderTimes& times) {
  const std::u16string source = platform::ExcludeTrailingPathDelimiter(sourceFolder);
  const platform::TFolderHandle in(source, platform::TFolderHandle::Access::ReadTimes);
  if (!in) {
    WriteLog(LogName(source) + u" *Invalid Handle (Get time) " +
                 platform::SysErrorMessage(platform::GetLastError()),
             false, false);
    return false;
  }
  if (!in.GetTimes(times)) {
    WriteLog(u"Error getting directory time", false, false);
    return false;
  }
  return true;
}

void TCopyFilesThread::SetFolderTimes(const platform::TFolderHandle& destination,
                                      const platform::TFolderTimes& times) {
  if (destination && !destination.SetTimes(times)) {
    WriteLog(u"Set time error " + platform::SysErrorMessage(platform::GetLastError()), false, false);
  }
}

}  // namespace engine

// A destination day folder takes the times of its source day folder.

#include "engine/TCopyFiles.h"

#include "platform/FileSystem.h"
#include "platform/FolderTimes.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

namespace engine {

void TCopyFilesThread::CopyFolderTimes(const std::u16string& sourceFolder,
                                       const std::u16string& destinationFolder) {
  CopyFolderTimes(sourceFolder, platform::TFolder(platform::ExcludeTrailingPathDelimiter(destinationFolder)));
}

void TCopyFilesThread::CopyFolderTimes(const std::u16string& sourceFolder,
                                       const platform::TFolder& destination) {
  const std::u16string source = platform::ExcludeTrailingPathDelimiter(sourceFolder);

  platform::TFolderTimes times;
  {
    const platform::TFolderHandle in(source, platform::TFolderHandle::Access::ReadTimes);
    if (!in) {
      WriteLog(LogName(source) + u" *Invalid Handle (Get time) " +
                   platform::SysErrorMessage(platform::GetLastError()),
               false, false);
      return;
    }
    if (!in.GetTimes(times)) {
      WriteLog(u"Error getting directory time", false, false);
      return;
    }
  }

  // A destination that cannot be opened (none was reached, or it is gone)
  // is passed over without a line.
  const platform::TFolderHandle out(destination, platform::TFolderHandle::Access::WriteTimes);
  if (!out) return;
  if (!out.SetTimes(times)) {
    WriteLog(u"Set time error " + platform::SysErrorMessage(platform::GetLastError()), false, false);
  }
}

}  // namespace engine

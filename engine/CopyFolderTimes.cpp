// A destination day folder takes the times of its source day folder.

#include "engine/CopyFolderTimes.h"

#include "engine/Backup.h"
#include "platform/FolderTimes.h"
#include "platform/Path.h"
#include "platform/SystemError.h"

namespace engine {

// Reads the source folder's times in full before it opens the destination for writing, so a failed
// read leaves the destination's times as they were; the path form only opens the destination and
// hands it on.
std::u16string CopyFolderTimes(const std::u16string& sourceFolder, const std::u16string& destinationFolder) {
  return CopyFolderTimes(sourceFolder,
                         platform::TFolder(platform::ExcludeTrailingPathDelimiter(destinationFolder)));
}

std::u16string CopyFolderTimes(const std::u16string& sourceFolder, const platform::TFolder& destination) {
  const std::u16string source = platform::ExcludeTrailingPathDelimiter(sourceFolder);

  platform::TFolderTimes times;
  {
    // Lives only in this block, so the source handle is gone before the destination's is opened.
    const platform::TFolderHandle in(source, platform::TFolderHandle::Access::ReadTimes);
    if (!in) return LogName(source) + u" *Invalid Handle (Get time) " + platform::TSystemError::Last().Text();
    if (!in.GetTimes(times)) return u"Error getting directory time";
  }

  const platform::TFolderHandle out(destination, platform::TFolderHandle::Access::WriteTimes);
  // FinishDestinationFolder passes an empty folder when no entry took part, and the caller sees
  // the same empty text as after success.
  if (!out) return {};
  if (!out.SetTimes(times)) return u"Set time error " + platform::TSystemError::Last().Text();
  return {};
}

}  // namespace engine

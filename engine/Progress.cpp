// What the run tells its observer as it goes: the status text, and the
// destination folders it meets, which the log lists.

#include "engine/BackupRun.h"
#include "platform/Path.h"

namespace engine {

void TBackupRun::PostStatus() { observer_.StatusChanged(statusText_); }

void TBackupRun::NoteDestFolders(const std::u16string& destinationFile) {
  std::u16string folder = platform::ExtractFolderPart(destinationFile);
  if (folder == lastNotedFolder_) return;  // its levels are all held already

  const char16_t delimiter = platform::PathDelimiter();
  const std::size_t rootLength = destRoot_.size();
  // Levels strictly below the root, shallowest first; a second separator
  // straight after the root names no level of its own.
  for (std::size_t end = rootLength + 1; end <= folder.size(); ++end) {
    if (folder[end - 1] != delimiter) continue;
    if (end - 1 == rootLength && folder.compare(0, rootLength, destRoot_) == 0) continue;
    std::u16string level = folder.substr(0, end);
    const int before = destFolders_.Count();
    destFolders_.Add(level);
    if (destFolders_.Count() > before) log_.Write(LogName(level), TLogLine::kTimed);
  }
  lastNotedFolder_ = std::move(folder);
}

}  // namespace engine

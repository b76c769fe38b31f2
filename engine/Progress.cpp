// What the run tells the window: the status text, its end, and the
// destination folders it meets.

#include "engine/TCopyFiles.h"

#include "platform/Path.h"

namespace engine {

void TCopyFilesThread::ShowStatus() {
  if (status_.Take(shownStatus_) && host_.ShowStatus) host_.ShowStatus(shownStatus_);
}

void TCopyFilesThread::PostStatus() {
  status_.Put(StatusText);
  if (host_.StatusPosted) host_.StatusPosted(StatusText);
}

void TCopyFilesThread::CopyThreadTerminate() {
  if (host_.Terminated) host_.Terminated(*this);
}

void TCopyFilesThread::NoteDestFolders(const std::u16string& destinationFile) {
  std::u16string folder = platform::ExtractFolderPart(destinationFile);
  if (folder == lastNotedFolder_) return;  // its levels are all held already

  const char16_t delimiter = platform::PathDelimiter();
  const std::size_t rootLength = DestRoot.size();
  // Levels strictly below the root, shallowest first; a second separator
  // straight after the root names no level of its own.
  for (std::size_t end = rootLength + 1; end <= folder.size(); ++end) {
    if (folder[end - 1] != delimiter) continue;
    if (end - 1 == rootLength && folder.compare(0, rootLength, DestRoot) == 0) continue;
    std::u16string level = folder.substr(0, end);
    const int before = DestFolders.Count();
    DestFolders.Add(level);
    if (DestFolders.Count() > before) WriteLog(LogName(level), true, false);
  }
  lastNotedFolder_ = std::move(folder);
}

}  // namespace engine

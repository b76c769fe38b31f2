#include "platform/FolderLock.h"

#include "platform/win32/WindowsApi.h"

namespace platform {

// Not yet on Windows: a folder cannot be byte-range locked there, and the
// share modes of a folder handle would also keep out the listings and renames
// of the run itself. Until a lock of equal semantics exists the run goes on
// unlocked, as on a POSIX file system without locks.
TFolderLock::~TFolderLock() { Unlock(); }

void TFolderLock::Unlock() { held_.clear(); }

TFolderLock::Result TFolderLock::TryLock(std::u16string_view /*folder*/) {
  Unlock();
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return Result::kUnavailable;
}

}  // namespace platform

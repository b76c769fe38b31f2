#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/TrustedOpen.h"

namespace platform {

TFolderLock::~TFolderLock() { Unlock(); }

void TFolderLock::Unlock() { const posix::UniqueFd closing(std::exchange(fd_, -1)); }

TFolderLock::Result TFolderLock::TryLock(std::u16string_view folder) {
  Unlock();
  std::string path = ToNative(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  posix::UniqueFd fd;
  for (;;) {
    fd = posix::OpenTrusted(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
    if (fd || GetLastError() != ENOENT) break;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      if (path.empty()) break;
      path.clear();
    } else {
      path.resize(slash == 0 ? 1 : slash);
    }
  }
  if (!fd) return Result::kUnavailable;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    SetLastError(errno);
    return errno == EWOULDBLOCK ? Result::kBusy : Result::kUnavailable;
  }
  fd_ = fd.Release();
  return Result::kLocked;
}

}  // namespace platform

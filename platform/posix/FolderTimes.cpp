#include "platform/FolderTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/FolderState.h"
#include "platform/posix/TrustedOpen.h"

namespace platform {

// Both kinds of access open the folder itself for reading: setting times needs
// ownership (or the privilege to override it), not write access to the folder.
TFolderHandle::TFolderHandle(std::u16string_view folder, Access /*access*/) {
  // Under the link rule: a destination day folder swapped for another
  // account's link must not have the link's target stamped.
  handle_ = posix::OpenTrusted(ToNative(folder), O_RDONLY | O_DIRECTORY).Release();
}

// The folder's own O_PATH descriptor serves both: statx and utimensat take
// it with an empty name.
TFolderHandle::TFolderHandle(const TFolder& folder, Access /*access*/) {
  if (!folder) return;
  const int fd = ::fcntl(folder.state_->fd->Get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(errno);
    return;
  }
  handle_ = fd;
}

void TFolderHandle::Close() {
  const posix::TUniqueFd closing(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

bool TFolderHandle::GetTimes(TFolderTimes& times) const {
  struct statx info {};
  if (statx(static_cast<int>(handle_), "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) !=
      0) {
    SetLastError(errno);
    return false;
  }
  auto toTimespec = [](const statx_timestamp& t) {
    return TFileTime{t.tv_sec, static_cast<long>(t.tv_nsec)};
  };
  // Not every file system records a birth time; zero then says "unknown".
  times.Creation = (info.stx_mask & STATX_BTIME) != 0 ? toTimespec(info.stx_btime) : TFileTime{};
  times.LastAccess = toTimespec(info.stx_atime);
  times.LastWrite = toTimespec(info.stx_mtime);
  return true;
}

// The creation time cannot be set on POSIX: the folder keeps its own.
bool TFolderHandle::SetTimes(const TFolderTimes& times) const {
  const struct timespec values[2] = {times.LastAccess, times.LastWrite};
  const int fd = static_cast<int>(handle_);
  // Through the empty name, which also serves a descriptor that names the
  // folder only (O_PATH); a kernel that refuses that gets the folder opened.
  if (::utimensat(fd, "", values, AT_EMPTY_PATH) == 0) return true;
  if (errno == EINVAL) {
    const posix::TUniqueFd opened(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened && ::futimens(opened.Get(), values) == 0) return true;
  }
  SetLastError(errno);
  return false;
}

}  // namespace platform

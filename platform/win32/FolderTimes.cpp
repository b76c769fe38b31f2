#include "platform/FolderTimes.h"

#include "platform/win32/WindowsApi.h"

#include <utility>

#include "platform/win32/FolderState.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

// A folder opens only with backup semantics. Reading times needs no more than
// the right to read attributes, setting them the right to write attributes.
TFolderHandle::TFolderHandle(std::u16string_view folder, Access access) {
  const std::u16string extended = win32::ExtendedPath(folder);
  if (extended.empty() || !win32::MayFollow(extended)) return;
  const DWORD rights = access == Access::ReadTimes ? FILE_READ_ATTRIBUTES : FILE_WRITE_ATTRIBUTES;
  const HANDLE handle =
      ::CreateFileW(Wide(extended), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // A file opens this way too; only a folder is wanted.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const win32::TUniqueHandle closing(handle);
    ::SetLastError(ERROR_DIRECTORY);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

// Windows keeps no folder open between the calls of a walk: the folder is
// opened again by its path, as the walk opened it.
TFolderHandle::TFolderHandle(const TFolder& folder, Access access)
    : TFolderHandle(folder ? std::u16string_view(folder.state_->path) : std::u16string_view(), access) {}

void TFolderHandle::Close() {
  const win32::TUniqueHandle closing(AsHandle(std::exchange(handle_, kNoHandle)));
}

bool TFolderHandle::GetTimes(TFolderTimes& times) const {
  FILETIME creation{};
  FILETIME access{};
  FILETIME write{};
  if (!::GetFileTime(AsHandle(handle_), &creation, &access, &write)) return false;
  times.Creation = win32::FromFileTime(creation);
  times.LastAccess = win32::FromFileTime(access);
  times.LastWrite = win32::FromFileTime(write);
  return true;
}

// Unlike POSIX, Windows sets the creation time too; a zero one (a POSIX
// reading that knew none) leaves the folder's own.
bool TFolderHandle::SetTimes(const TFolderTimes& times) const {
  const FILETIME creation = win32::ToFileTime(times.Creation);
  const FILETIME access = win32::ToFileTime(times.LastAccess);
  const FILETIME write = win32::ToFileTime(times.LastWrite);
  const bool knowsCreation = times.Creation.tv_sec != 0 || times.Creation.tv_nsec != 0;
  return ::SetFileTime(AsHandle(handle_), knowsCreation ? &creation : nullptr, &access, &write) != 0;
}

}  // namespace platform

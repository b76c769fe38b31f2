#include "platform/AppendFile.h"

#include "platform/win32/WindowsApi.h"

#include <utility>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

// Shared for reading and writing, so that the log can be read (and another
// run can append its own lines) while the run holds it, and for deleting, so
// that it can still be moved away meanwhile, as between two batches when
// each batch opened it anew.
//
// Windows cannot have a pipe put at a file's name: named pipes live only in
// their own namespace (\\.\pipe\), which no folder reaches, and a link that
// could lead there is followed only under the link rule. A file another
// program holds open without sharing fails the open at once with a sharing
// violation; nothing planted makes it wait. What a name can still reach is a
// device (NUL, CON, COM1 and the like, which the operator could name): those
// are refused as on POSIX, so that the log is only ever a file on a disk.
TAppendFile::TAppendFile(std::u16string_view path) {
  const std::u16string extended = win32::ExtendedPath(path);
  if (extended.empty() || !win32::MayFollow(extended)) return;
  win32::TUniqueHandle file(::CreateFileW(Wide(extended), FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    ::SetLastError(static_cast<DWORD>(kErrorNotRegularFile));
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file.Release());
}

TAppendFile::~TAppendFile() { Close(); }

bool TAppendFile::Write(std::string_view bytes) {
  if (handle_ == kNoHandle) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    if (!::WriteFile(AsHandle(handle_), bytes.data(), size, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void TAppendFile::Close() { const win32::TUniqueHandle closing(AsHandle(std::exchange(handle_, kNoHandle))); }

}  // namespace platform

#include "platform/AppendFile.h"

#include "platform/win32/WindowsApi.h"

#include <utility>

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

// Shared for reading and writing, so that the log can be read (and another
// run can append its own lines) while a batch is being written.
TAppendFile::TAppendFile(std::u16string_view path) {
  const std::u16string extended = win32::ExtendedPath(path);
  if (extended.empty() || !win32::MayFollow(extended)) return;
  handle_ = reinterpret_cast<std::intptr_t>(::CreateFileW(win32::Wide(extended), FILE_APPEND_DATA,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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

void TAppendFile::Close() { const win32::UniqueHandle closing(AsHandle(std::exchange(handle_, kNoHandle))); }

}  // namespace platform

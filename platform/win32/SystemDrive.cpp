#include "platform/SystemDrive.h"

#include "platform/win32/WindowsApi.h"

namespace platform {

std::u16string SystemDriveRoot() {
  // The Windows folder's first three characters, "C:\". Should the call fail,
  // the usual system drive is the best guess left.
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
  if (length < 3 || length >= MAX_PATH || folder[1] != L':') return u"C:\\";
  return {static_cast<char16_t>(folder[0]), u':', u'\\'};
}

}  // namespace platform

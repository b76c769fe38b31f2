#include "platform/SystemError.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include "platform/Text.h"
#include "platform/common/SystemCalls.h"
#include "platform/win32/Win32Path.h"

namespace platform {

bool IsNotFoundError(int code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:  // a part of the path is a file, not a folder
      return true;
    default: return false;
  }
}

// The system's own last error, so that what a Win32 call reports and what
// the layer sets are one and the same.
int GetLastError() { return static_cast<int>(::GetLastError()); }

void SetLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

std::u16string os::SystemMessage(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text = length > 0 ? FromWide(buffer, length) : std::u16string();
  ::LocalFree(buffer);
  // strerror's answer for a code it does not know; Windows has none.
  if (text.empty()) text = u"Unknown error " + IntToStr(code);
  return text;
}

}  // namespace platform

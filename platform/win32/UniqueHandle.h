#pragma once
// The owners of Win32 file, folder and search handles.

#include "platform/UniqueResource.h"
#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

// CreateFileW handles (INVALID_HANDLE_VALUE when none) are closed with
// CloseHandle, search handles with FindClose.
template <BOOL(WINAPI* CloseFunction)(HANDLE)>
struct THandleTraits {
  using THandle = HANDLE;
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  static bool Close(HANDLE handle) { return CloseFunction(handle) != 0; }
  static void Discard(HANDLE handle) {
    const DWORD error = ::GetLastError();
    CloseFunction(handle);
    ::SetLastError(error);
  }
};

using TUniqueHandle = TUniqueResource<THandleTraits<::CloseHandle>>;
using TUniqueFindHandle = TUniqueResource<THandleTraits<::FindClose>>;

}  // namespace platform::win32

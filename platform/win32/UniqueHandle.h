#pragma once
// The one owner of a Win32 file, folder or search handle.

#include "platform/win32/WindowsApi.h"

#include <utility>

namespace platform::win32 {

// CreateFileW handles (INVALID_HANDLE_VALUE when none) are closed with
// CloseHandle, search handles with FindClose.
template <BOOL(WINAPI* CloseFunction)(HANDLE)>
class BasicUniqueHandle {
 public:
  BasicUniqueHandle() = default;
  explicit BasicUniqueHandle(HANDLE handle) : handle_(handle) {}
  ~BasicUniqueHandle() { Reset(); }
  BasicUniqueHandle(BasicUniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  BasicUniqueHandle& operator=(BasicUniqueHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  BasicUniqueHandle(const BasicUniqueHandle&) = delete;
  BasicUniqueHandle& operator=(const BasicUniqueHandle&) = delete;

  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (*this) {
      // Closing must not change the last error a failed call left behind.
      const DWORD error = ::GetLastError();
      CloseFunction(handle_);
      ::SetLastError(error);
    }
    handle_ = handle;
  }
  // Closes and reports what closing said.
  bool Close() {
    const HANDLE handle = Release();
    return handle == INVALID_HANDLE_VALUE || handle == nullptr || CloseFunction(handle) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

using UniqueHandle = BasicUniqueHandle<::CloseHandle>;
using UniqueFindHandle = BasicUniqueHandle<::FindClose>;

}  // namespace platform::win32

#pragma once
// The one owner of a system handle, whatever its kind: a file descriptor, a
// Win32 file or search handle, a registry key, an open folder listing, a
// locale, a window's font. Each kind says in its traits which value means none and how the
// handle is closed:
//
//   struct TFdTraits {
//     using THandle = int;
//     static int None() { return -1; }
//     static bool IsValid(int fd) { return fd >= 0; }
//     static bool Close(int fd);    // true when closing reported no error
//     static void Discard(int fd);  // closes, leaving the thread's last error as it was
//   };

#include <utility>

namespace platform {

template <typename TTraits>
class TUniqueResource {
 public:
  using THandle = typename TTraits::THandle;

  TUniqueResource() = default;
  explicit TUniqueResource(THandle handle) : handle_(handle) {}
  ~TUniqueResource() { Reset(); }
  TUniqueResource(TUniqueResource&& other) noexcept : handle_(other.Release()) {}
  TUniqueResource& operator=(TUniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TUniqueResource(const TUniqueResource&) = delete;
  TUniqueResource& operator=(const TUniqueResource&) = delete;

  THandle Get() const { return handle_; }
  explicit operator bool() const { return TTraits::IsValid(handle_); }
  THandle Release() { return std::exchange(handle_, TTraits::None()); }
  // Closing here must not change the error a failed call left behind for
  // its caller to read.
  void Reset(THandle handle = TTraits::None()) {
    if (TTraits::IsValid(handle_)) TTraits::Discard(handle_);
    handle_ = handle;
  }
  // Closes and reports what closing said: on network file systems a late
  // write error only shows here.
  bool Close() {
    const THandle handle = Release();
    return !TTraits::IsValid(handle) || TTraits::Close(handle);
  }

 private:
  THandle handle_ = TTraits::None();
};

}  // namespace platform

#pragma once
// <windows.h> and the common controls for the Win32 front end, with the
// owners of the handles it holds: every font, icon, image list, window and
// COM object goes back to the system when its owner goes.

#include <windows.h>
// After <windows.h>, which they build on.
#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <utility>

namespace ui::win32 {

// An owner of one handle, freed by Free when the owner goes.
template <typename Handle, auto Free>
class TUnique {
 public:
  TUnique() = default;
  explicit TUnique(Handle handle) : handle_(handle) {}
  ~TUnique() { Reset(); }
  TUnique(TUnique&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  TUnique& operator=(TUnique&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  TUnique(const TUnique&) = delete;
  TUnique& operator=(const TUnique&) = delete;

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (handle_ != nullptr) Free(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

inline void FreeGdiObject(HFONT font) { ::DeleteObject(font); }
inline void FreeIcon(HICON icon) { ::DestroyIcon(icon); }
inline void FreeImageList(HIMAGELIST list) { ::ImageList_Destroy(list); }
inline void FreeWindow(HWND window) { ::DestroyWindow(window); }
inline void FreeMenu(HMENU menu) { ::DestroyMenu(menu); }
inline void FreeAccelerators(HACCEL table) { ::DestroyAcceleratorTable(table); }

using TUniqueFont = TUnique<HFONT, &FreeGdiObject>;
using TUniqueIcon = TUnique<HICON, &FreeIcon>;
using TUniqueImageList = TUnique<HIMAGELIST, &FreeImageList>;
using TUniqueWindow = TUnique<HWND, &FreeWindow>;
// A menu not (yet) given to a window; a window destroys its own menu.
using TUniqueMenu = TUnique<HMENU, &FreeMenu>;
using TUniqueAccelerators = TUnique<HACCEL, &FreeAccelerators>;

// A COM interface pointer, released when its owner goes.
template <typename Interface>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For the calls that hand out a new reference.
  Interface** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  Interface* pointer_ = nullptr;
};

// COM for the calling thread, as long as the owner lives. The folder browser
// is a COM object and wants a single-threaded apartment.
class TComApartment {
 public:
  TComApartment() : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~TComApartment() {
    if (initialized_) ::CoUninitialize();
  }
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

 private:
  bool initialized_;
};

// Wide texts as the Win32 calls take them: char16_t and wchar_t are both
// UTF-16 code units on Windows.
inline const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string U(const wchar_t* text) {
  return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The text of a window (a control's caption or contents).
std::u16string WindowText(HWND window);

}  // namespace ui::win32

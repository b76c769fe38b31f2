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

#include "platform/UniqueResource.h"
#include "platform/WideText.h"

namespace ui::win32 {

// What a window's handles need of the one handle owner: none is null, and
// Free gives the handle back.
template <typename THandleType, auto Free>
struct TFreeTraits {
  using THandle = THandleType;
  static THandle None() { return nullptr; }
  static bool IsValid(THandle handle) { return handle != nullptr; }
  static bool Close(THandle handle) {
    Free(handle);
    return true;
  }
  static void Discard(THandle handle) { Free(handle); }
};
template <typename THandle, auto Free>
using TUnique = platform::TUniqueResource<TFreeTraits<THandle, Free>>;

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

// The text of a window (a control's caption or contents).
std::u16string WindowText(HWND window);

}  // namespace ui::win32

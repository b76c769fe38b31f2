/*
 * Turns a screen density into the numbers a layout needs: pixel places, outer window sizes and the
 * font. WindowDpi supplies the density, and the caller hands the same value to TScale, DesignFont
 * and OuterSize so that frame, controls and text agree. Newer user32 calls are looked up at run
 * time, with system-wide ones as the fallback.
 */
#include "ui/win32/Dpi.h"

#include <string>

namespace ui::win32 {

namespace {

// Windows 10's per-window calls; Windows 7 has only the system's density.
template <typename Function>
Function User32Function(const char* name) {
  // Null where user32 lacks the export, so callers must test the result; importing it directly
  // would keep the program from loading there.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

int SystemDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

// Place and size round separately: at 120 dpi, Left 10 and Width 10 both become 13, ending at 26,
// while 20 alone scales to 25.
void TScale::Place(HWND window, const TDesignRect& rect) const {
  ::SetWindowPos(window, nullptr, (*this)(rect.Left), (*this)(rect.Top), (*this)(rect.Width),
                 (*this)(rect.Height), SWP_NOZORDER | SWP_NOACTIVATE);
}

int WindowDpi(HWND window) {
  static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
  // A null window, as before the main window exists, gets the system's density.
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

SIZE OuterSize(SIZE client, DWORD style, DWORD exStyle, bool hasMenu, int dpi) {
  static const auto adjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  // The fallback ignores dpi and measures the frame at the system's density.
  if (adjustForDpi != nullptr)
    adjustForDpi(&rect, style, hasMenu, exStyle, static_cast<UINT>(dpi));
  else
    ::AdjustWindowRectEx(&rect, style, hasMenu, exStyle);
  // The adjustment moves left and top below zero, so right and bottom alone would fall short.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

TUniqueFont DesignFont(int dpi) {
  LOGFONTW font{};
  // Negative asks for character height without internal leading: 8 points give -11 at 96 dpi, -16
  // at 144.
  font.lfHeight = -::MulDiv(8, dpi, 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  ::lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
  return TUniqueFont(::CreateFontIndirectW(&font));
}

SIZE TextSize(HFONT font, const std::u16string& text) {
  SIZE size{0, 0};
  const HDC dc = ::GetDC(nullptr);
  const HGDIOBJ previous = ::SelectObject(dc, font);
  ::GetTextExtentPoint32W(dc, platform::Wide(text), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(nullptr, dc);
  return size;
}

std::u16string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The count copied excludes the terminator, so this trims the extra character and any
  // overestimate in length.
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
  return std::u16string(text.begin(), text.end());
}

}  // namespace ui::win32

#pragma once
// The window was laid out in pixels at 96 dots per inch, in Tahoma 8. On a
// screen of another density every place, size and the font are scaled, as a
// per-monitor aware program must do itself.

#include "ui/win32/Win32Api.h"

namespace ui::win32 {

constexpr int kDesignDpi = 96;

// A place and size in the design's pixels.
struct TDesignRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

class TScale {
 public:
  explicit TScale(int dpi = kDesignDpi) : dpi_(dpi) {}
  int Dpi() const { return dpi_; }
  int operator()(int designPixels) const { return ::MulDiv(designPixels, dpi_, kDesignDpi); }
  // Back from screen pixels to the design's, for tests and layout checks.
  int Unscale(int pixels) const { return ::MulDiv(pixels, kDesignDpi, dpi_); }
  void Place(HWND window, const TDesignRect& rect) const;

 private:
  int dpi_;
};

// The density of the monitor a window is on (the system's where the system
// knows no per-window density).
int WindowDpi(HWND window);

// The outer size of a window whose client area (menu bar not counted) has
// the given size.
SIZE OuterSize(SIZE client, DWORD style, DWORD exStyle, bool hasMenu, int dpi);

// Tahoma 8 at the density.
TUniqueFont DesignFont(int dpi);

// The width and height of a text in a font.
SIZE TextSize(HFONT font, const std::u16string& text);

}  // namespace ui::win32

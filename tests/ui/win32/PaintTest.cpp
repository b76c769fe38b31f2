// What the window shows on the screen, read back pixel by pixel where no
// message or style can tell: the pixels of the window's surface as the last
// painting left them, with nothing painted afresh for the test.

#include <set>

#include "WindowFixture.h"

namespace ui::win32::testing {
namespace {

// The colours of a rectangle in a control's window coordinates (its frame
// included), as drawn.
std::multiset<COLORREF> Colours(HWND control, const RECT& rect) {
  // A window DC of the control itself: not clipped to its client area nor
  // short of any child window, which a DC clipped that way would report as
  // no colour at all.
  const HDC dc = ::GetDCEx(control, nullptr, DCX_WINDOW | DCX_CACHE);
  std::multiset<COLORREF> colours;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) colours.insert(::GetPixel(dc, x, y));
  ::ReleaseDC(control, dc);
  return colours;
}

// Where a path field's folder button sits: the square at the right end of
// the field, inside its border.
RECT ButtonSpot(HWND edit) {
  RECT outer;
  ::GetWindowRect(edit, &outer);
  const int edge = ::GetSystemMetrics(SM_CXEDGE);
  const int height = outer.bottom - outer.top - 2 * edge;
  const int right = outer.right - outer.left - edge;
  return {right - height, edge, right, edge + height};
}

std::size_t Differing(const std::multiset<COLORREF>& colours, COLORREF background) {
  return colours.size() - colours.count(background);
}

TEST_F(WindowTest, FolderButtonsStayDrawnAsTheFocusWalksThroughTheFields) {
  // Each field in turn takes the focus and loses it again, an empty one
  // showing its cue text anew.
  const HWND maxAge = window_->Control(TControl::EdtMaxAge);
  for (const form::TControlDesign& field : form::kControls) {
    if (field.Kind != form::TKind::PathEdit) continue;
    ::SetFocus(window_->Control(field.Control));
    Settle();
    ::SetFocus(maxAge);
    Settle();
  }
  ::UpdateWindow(window_->Handle());
  const COLORREF background = ::GetSysColor(COLOR_WINDOW);
  for (const form::TControlDesign& field : form::kControls) {
    if (field.Kind != form::TKind::PathEdit) continue;
    const HWND edit = window_->Control(field.Control);
    // The 16 x 16 folder picture, not the field's white.
    EXPECT_GT(Differing(Colours(edit, ButtonSpot(edit)), background), 40u) << field.Name;
  }
}

TEST_F(WindowTest, AnIdleBarShowsNoChunkOfTheRunBefore) {
  const HWND bar = window_->Control(TControl::ProgressBar1);
  RECT outer;
  ::GetWindowRect(bar, &outer);
  const int inset = 3;  // inside the bar's border
  const RECT inside{inset, inset, outer.right - outer.left - inset, outer.bottom - outer.top - inset};
  const std::multiset<COLORREF> idle = Colours(bar, inside);

  window_->SetBusy(true);
  // The marquee moves on the bar's own timer.
  for (int i = 0; i < 20; ++i) {
    TMessageLoop::ServePending();
    ::Sleep(25);
  }
  Settle();
  ASSERT_NE(Colours(bar, inside), idle) << "a busy bar shows its moving chunk";
  window_->SetBusy(false);
  Settle();
  ::UpdateWindow(window_->Handle());
  EXPECT_EQ(Colours(bar, inside), idle);
}

}  // namespace
}  // namespace ui::win32::testing

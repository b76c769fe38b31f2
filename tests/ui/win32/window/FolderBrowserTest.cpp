// The screen presenter's folder browser: the system's own dialog, titled
// with the prompt; cancelling it gives no folder.

#include "WindowFixture.h"
#include "ui/win32/ScreenDialogs.h"

namespace ui::win32::testing {
namespace {

// Looks for the browser among the thread's windows and cancels it.
struct TBrowserWatch {
  static inline std::u16string SeenTitle;

  static BOOL CALLBACK Find(HWND window, LPARAM) {
    if (!::IsWindowVisible(window)) return TRUE;
    const std::u16string title = WindowText(window);
    if (title.starts_with(u"Select ")) {
      SeenTitle = title;
      ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &Find, 0);
  }
};

TEST(FolderBrowserTest, ShowsThePromptAndGivesNothingWhenCancelled) {
  const TComApartment com;
  TBrowserWatch::SeenTitle.clear();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &TBrowserWatch::Look);
  const std::u16string chosen = BrowseForFolder(nullptr, u"Select Destination Folder:", u"C:\\");
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(Utf8(TBrowserWatch::SeenTitle), "Select Destination Folder:");
  EXPECT_EQ(chosen, u"");
}

}  // namespace
}  // namespace ui::win32::testing

// The screen presenter's folder browser and save-file dialog: the system's
// own dialogs, titled with the prompt; cancelling gives nothing.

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

// Answers the save-file dialog with a name typed into its file name box.
struct TSaveWatch {
  static inline std::u16string SeenTitle;
  static inline std::u16string Answer;  // empty: cancel

  static BOOL CALLBACK Find(HWND window, LPARAM) {
    if (!::IsWindowVisible(window) || !WindowText(window).starts_with(u"Select ")) return TRUE;
    SeenTitle = WindowText(window);
    if (Answer.empty()) {
      ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    } else {
      constexpr int kFileNameBox = 0x47c;  // cmb13, the explorer-style dialog's
      ::SetDlgItemTextW(window, kFileNameBox, platform::Wide(Answer));
      ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return FALSE;
  }
  static void CALLBACK Look(HWND, UINT, UINT_PTR timer, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &Find, 0);
    if (!SeenTitle.empty()) ::KillTimer(nullptr, timer);
  }
};

TEST(SaveFileDialogTest, ShowsTheTitleGivesNothingWhenCancelledAndALogNameWhenChosen) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  for (const std::u16string& answer : {std::u16string(), platform::FromWide(folder) + u"night"}) {
    TSaveWatch::SeenTitle.clear();
    TSaveWatch::Answer = answer;
    ::SetTimer(nullptr, 0, 50, &TSaveWatch::Look);
    const std::u16string chosen =
        BrowseForSaveFile(nullptr, u"Select Log File", platform::FromWide(folder) + u"run.log");
    EXPECT_EQ(Utf8(TSaveWatch::SeenTitle), "Select Log File");
    EXPECT_EQ(Utf8(chosen), answer.empty() ? "" : Utf8(answer) + ".log") << "the log extension added";
  }
}

}  // namespace
}  // namespace ui::win32::testing

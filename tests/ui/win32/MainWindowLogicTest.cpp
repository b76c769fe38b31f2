// The Win32 window wired to the window's logic, driven by the messages the
// system would deliver: Start and Stop by click and by their access keys,
// the help switch with the real modal help window, and the window's values
// as the logic sets them.

#include <chrono>
#include <functional>

#include "../UiTestSupport.h"
#include "WindowFixture.h"
#include "cli/Help.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "ui/win32/FmHelp.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/ScreenPresenter.h"

namespace ui::win32::testing {
namespace {

class ViewTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    TMessageLoop::ResetQuit();
    window_ = std::make_unique<TMainWindow>();
  }
  void TearDown() override {
    window_.reset();
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    TMessageLoop::ResetQuit();
    UiTest::TearDown();
  }

  // Shows the window and runs the loop until the deferred set-up is over.
  void Start(std::vector<std::u16string> arguments = {}) {
    window_->Frm().SetArguments(std::move(arguments));
    window_->Show(SW_SHOWNORMAL);
    RunUntil([&] { return WindowText(Handle()).starts_with(u"Tarnivox Backup  v "); });
  }

  // Runs the message loop, idle refresh included, until done() holds;
  // false after 30 s.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The timer wakes a loop that has nothing else to do, to look again.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, nullptr);
    TMessageLoop::Run([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    ::KillTimer(nullptr, timer);
    return done();
  }

  HWND Handle() const { return window_->Handle(); }
  HWND Control(TControl id) const { return window_->Control(id); }
  std::u16string Caption(TControl id) const { return WindowText(Control(id)); }
  bool Marquee() const {
    return (::GetWindowLongPtrW(Control(TControl::ProgressBar1), GWL_STYLE) & PBS_MARQUEE) != 0;
  }

  // As the user types: the text arrives as the edit's own change.
  void Type(TControl edit, const std::u16string& text) {
    ::SetWindowTextW(Control(edit), platform::Wide(text));
  }

  void PressAlt(wchar_t key) {
    ::PostMessageW(::GetFocus() != nullptr ? ::GetFocus() : Handle(), WM_SYSCHAR, key, 1 << 29);
  }

  std::unique_ptr<TMainWindow> window_;
};

TEST_F(ViewTest, StartAndStopByClickAndByAccessKey) {
  Start();
  Type(TControl::BEdtSourcePath, MakeSourceTree());
  Type(TControl::BEdtDestinationPath, Path(u"dst"));
  // Some fifty thousand days of "Checking": a run that lasts.
  Type(TControl::EdtMaxAge, u"50000");
  Type(TControl::BEdtLogFile, u"");
  ASSERT_TRUE(RunUntil([&] { return ::IsWindowEnabled(Control(TControl::BtnStart)) != FALSE; }))
      << "Start is allowed once the source folder exists";
  EXPECT_FALSE(Marquee()) << "an idle bar stands still";

  bool taskbarSeen = false;
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Alt+S, Alt+T" : "clicks");
    if (byKey) {
      ::SetFocus(Control(TControl::EdtMaxAge));
      PressAlt(L's');
    } else {
      ::PostMessageW(Control(TControl::BtnStart), BM_CLICK, 0, 0);
    }
    ASSERT_TRUE(RunUntil([&] { return Caption(TControl::BtnStart) == u"S&top"; }));
    EXPECT_NE(window_->Frm().CopyThread, nullptr);
    EXPECT_TRUE(Marquee());
    // Where the system has a taskbar button (Wine may have none).
    taskbarSeen = taskbarSeen || window_->TaskbarBusy();
    ASSERT_TRUE(RunUntil([&] { return window_->StatusText().starts_with(u"Checking "); }));

    if (byKey)
      PressAlt(L't');
    else
      ::PostMessageW(Control(TControl::BtnStart), BM_CLICK, 0, 0);
    ASSERT_TRUE(
        RunUntil([&] { return Caption(TControl::BtnStart) == form::Design(TControl::BtnStart).Text; }));
    EXPECT_EQ(window_->Frm().CopyThread, nullptr);
    EXPECT_FALSE(Marquee());
    EXPECT_FALSE(window_->TaskbarBusy());
    EXPECT_EQ(::SendMessageW(Control(TControl::ProgressBar1), PBM_GETPOS, 0, 0), 0);
    // How the run ended stays on the status line.
    EXPECT_TRUE(RunUntil([&] { return window_->StatusText().starts_with(u"Stopped: "); }));
  }
  RecordProperty("taskbar_button_showed_the_run", taskbarSeen ? "yes" : "no taskbar button here");
  EXPECT_EQ(presenter.Debug, (std::vector<std::u16string>{u"Done", u"Done"}));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

// Looks at the help window while its modal loop runs, then presses OK.
struct THelpCheck {
  static inline HWND Help = nullptr;
  static inline HWND Main = nullptr;
  static inline bool SeenModal = false;

  static void CALLBACK Look(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!::IsWindowVisible(Help)) return;
    ::KillTimer(nullptr, timer);
    SeenModal = !::IsWindowEnabled(Main);
    ::PostMessageW(::GetDlgItem(Help, IDOK), BM_CLICK, 0, 0);
  }
};

TEST_F(ViewTest, HelpSwitchShowsTheHelpWindowModallyThenCloses) {
  for (const std::u16string helpSwitch : {u"/?", u"-HELP"}) {
    SCOPED_TRACE(platform::ToNative(helpSwitch));
    TMessageLoop::ResetQuit();
    window_ = std::make_unique<TMainWindow>();
    // The real help window, through the screen's presenter.
    TFrmHelp help(Handle(), cli::HelpText());
    TScreenPresenter screen(Handle(), help);
    ui::SetPresenter(nullptr);
    ui::SetScreenPresenter(&screen);
    THelpCheck::Help = help.Handle();
    THelpCheck::Main = Handle();
    THelpCheck::SeenModal = false;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &THelpCheck::Look);

    window_->Frm().SetArguments({helpSwitch});
    window_->Show(SW_SHOWNORMAL);
    RunUntil([] { return TMessageLoop::QuitRequested(); });
    ::KillTimer(nullptr, timer);
    ui::SetScreenPresenter(nullptr);
    ui::SetPresenter(&presenter);

    EXPECT_TRUE(THelpCheck::SeenModal) << "the main window is disabled while the help shows";
    EXPECT_FALSE(::IsWindowVisible(help.Handle()));
    EXPECT_TRUE(::IsWindowEnabled(Handle())) << "and enabled again after it";
    EXPECT_TRUE(window_->Closed()) << "the program closes once the help is closed";
    window_.reset();
  }
}

// Two folders are an unattended run, which the program runs without a window
// (cli::Main): a window that is given them all the same starts nothing and
// waits for the user.
TEST_F(ViewTest, TwoFoldersGivenToTheWindowStartNoBackup) {
  const std::u16string destination = Path(u"dst");
  window_->Frm().SetArguments({MakeSourceTree(), destination, u"/Maxage:"});
  window_->Show(SW_SHOWNORMAL);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  RunUntil([&] { return std::chrono::steady_clock::now() > settled; });
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
  EXPECT_EQ(window_->Frm().CopyThread, nullptr);
  EXPECT_FALSE(platform::DirectoryExists(destination)) << "no backup began";
  EXPECT_FALSE(window_->Closed()) << "the window waits for the user";
}

TEST_F(ViewTest, ShowsWhatTheLogicSets) {
  Start({u"/dt"});
  EXPECT_TRUE(window_->DateTimePanelVisible());
  EXPECT_EQ(Caption(TControl::EdtMaxAge), u"10") << "the first start's maximum age";
  EXPECT_EQ(Caption(TControl::BEdtLogFile), u"") << "the first start's stored log path";
  // The maximum-age window of 15 March 2024.
  EXPECT_EQ(window_->PickerValue(TControl::DtpStartDate), platform::EncodeDate(2024, 3, 5));
  EXPECT_EQ(window_->PickerValue(TControl::DtpEndDate), platform::EncodeDate(2024, 3, 15));
  EXPECT_DOUBLE_EQ(window_->PickerValue(TControl::DtpEndTime), platform::EncodeTime(23, 59, 59));
  EXPECT_FALSE(::IsWindowEnabled(Control(TControl::DtpStartDate))) << "Use Date/Time Fields is clear";
  RECT outer;
  ::GetWindowRect(Handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, form::kLargestSize.Width) << "the command line widens the window";

  // The menu item shows and hides the panel; its tick follows at the next refresh.
  ::PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(static_cast<int>(TControl::ShowDateTimeoption1), 0), 0);
  ASSERT_TRUE(RunUntil([&] { return !window_->DateTimePanelVisible(); }));
  RunUntil([&] {
    return (::GetMenuState(window_->Menu(), static_cast<UINT>(TControl::ShowDateTimeoption1), MF_BYCOMMAND) &
            MF_CHECKED) == 0;
  });
  EXPECT_FALSE(
      ::GetMenuState(window_->Menu(), static_cast<UINT>(TControl::ShowDateTimeoption1), MF_BYCOMMAND) &
      MF_CHECKED);
}

}  // namespace
}  // namespace ui::win32::testing

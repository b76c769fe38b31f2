// Run control: when Start is allowed, how the log path is resolved, Stop,
// closing during a run, the order check and the idle refresh.

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

class RunControlTest : public UiTest {
 protected:
  // A run that lasts: a "Checking" look per day and channel over some fifty
  // thousand days.
  std::unique_ptr<TestWindow> StartLongRun() {
    auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"50000", u"");
    (*window)->StartBackup();
    (*window)->UpdateControls();
    return window;
  }
};

TEST_F(RunControlTest, StartNeedsAnExistingSourceThatDiffersFromAGivenDestination) {
  const std::u16string source = MakeSourceTree();
  std::filesystem::create_directories(std::filesystem::path(Path(u"SRC")));
  struct Row {
    const char* Rule;
    std::u16string Source;
    std::u16string Destination;
    bool Enabled;
  } rows[] = {
      {"existing source, other destination", source, Path(u"dst"), true},
      {"source equals destination", source, source, false},
      {"missing source", Path(u"missing"), Path(u"dst"), false},
      {"empty source", u"", Path(u"dst"), false},
      {"equal but for letter case", source, Path(u"SRC"), true},
      // A run would back up into the root of the drive or the file system.
      {"empty destination", source, u"", false},
      {"blank destination", source, u"  ", false},
      {"blank source", u" \t", Path(u"dst"), false},
  };
  for (const Row& row : rows) {
    auto window = WindowFor(row.Source, row.Destination, u"10", u"");
    (*window)->UpdateControls();
    EXPECT_EQ(window->View.Enabled[TControl::BtnStart], row.Enabled) << row.Rule;
  }
}

TEST_F(RunControlTest, IdleWindowShowsStartAStillBarAndNoStatus) {
  auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"10", u"");
  (*window)->ShowStatus(u"Checking something");
  (*window)->UpdateControls();
  EXPECT_EQ(window->View.Texts[TControl::BtnStart], ui::form::Design(TControl::BtnStart).Text);
  EXPECT_FALSE(window->View.Busy);
  EXPECT_EQ(window->View.Status, u"");
}

// An idle window must not read the source folder on every wait of its loop:
// the refresh runs once after something that can change what it shows.
TEST_F(RunControlTest, IdleRefreshRunsOnlyWhenSomethingChanged) {
  auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"10", u"");
  (*window)->RefreshIfDue();  // the folder fields changed
  EXPECT_TRUE(window->View.Enabled[TControl::BtnStart]);

  std::filesystem::remove_all(std::filesystem::path(Path(u"src")));
  (*window)->RefreshIfDue();
  EXPECT_TRUE(window->View.Enabled[TControl::BtnStart]) << "the idle loop looked at the source folder";

  (*window)->RequestIdleRefresh();  // the user's input
  (*window)->RefreshIfDue();
  EXPECT_FALSE(window->View.Enabled[TControl::BtnStart]) << "input brings the refresh back";
}

TEST_F(RunControlTest, LogPathRules) {
  WriteFile(u"blocker");  // a file where a log folder should be
  const std::u16string bare = Folder().filename().u16string() + u".log";
  struct Row {
    const char* Rule;
    std::u16string Log;
    std::u16string ExpectedLogFile;  // empty: no log anywhere
  } rows[] = {
      {"bare name goes to the executable's folder", bare, platform::ExecutableFolder() + bare},
      {"existing folder", Path(u"run.log"), Path(u"run.log")},
      {"missing folders are created", Path(u"a/b/run.log"), Path(u"a/b/run.log")},
      {"empty text means no log", u"", u""},
  };
  const std::u16string source = MakeSourceTree();
  for (const Row& row : rows) {
    auto window = WindowFor(source, Path(u"dst"), u"1", row.Log);
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    if (!row.ExpectedLogFile.empty()) {
      EXPECT_TRUE(Exists(row.ExpectedLogFile)) << row.Rule;
      if (row.Log == bare) std::filesystem::remove(std::filesystem::path(row.ExpectedLogFile));
    }
  }
  EXPECT_TRUE(Exists(Path(u"dst/Chan1/20240315/093000.wav")));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

TEST_F(RunControlTest, UncreatableLogFolderStopsTheStart) {
  WriteFile(u"blocker");
  auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"1", Path(u"blocker/logs/run.log"));
  std::u16string captionBehindTheBox;
  bool busyBehindTheBox = true;
  presenter.WhileShown = [&] {
    (*window)->ApplicationEventsIdle();
    captionBehindTheBox = window->View.Texts[TControl::BtnStart];
    busyBehindTheBox = window->View.Busy;
  };
  window->Handle(&TFrmMain::BtnStartClick);
  EXPECT_EQ(captionBehindTheBox, ui::form::Design(TControl::BtnStart).Text)
      << "no Stop while the start is refused";
  EXPECT_FALSE(busyBehindTheBox);
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"Cannot create log file path!"});
  EXPECT_EQ(presenter.Messages.front().Kind, ui::TMessageKind::Plain);
  EXPECT_EQ((*window)->CopyThread, nullptr);
  (*window)->UpdateControls();
  EXPECT_EQ(window->View.Texts[TControl::BtnStart], ui::form::Design(TControl::BtnStart).Text);
  EXPECT_FALSE(Exists(Path(u"dst"))) << "no run took place";
}

TEST_F(RunControlTest, StopEndsTheRunAndWritesDone) {
  auto window = StartLongRun();
  ASSERT_NE((*window)->CopyThread, nullptr);
  EXPECT_EQ(window->View.Texts[TControl::BtnStart], u"S&top");
  EXPECT_TRUE(window->View.Busy) << "marquee while running";

  window->Handle(&TFrmMain::BtnStartClick);
  EXPECT_EQ((*window)->CopyThread, nullptr);
  EXPECT_EQ(window->View.Texts[TControl::BtnStart], ui::form::Design(TControl::BtnStart).Text);
  EXPECT_TRUE(window->View.Enabled[TControl::BtnStart]);
  EXPECT_EQ(presenter.Debug, std::vector<std::u16string>{u"Done"});
  (*window)->UpdateControls();
  EXPECT_TRUE(window->View.Status.starts_with(u"Stopped: ")) << "how the run ended";
}

TEST_F(RunControlTest, ClosingDuringARunStoresTheSettingsThenStopsTheRun) {
  auto window = StartLongRun();
  ASSERT_NE((*window)->CopyThread, nullptr);
  window->View.Close();
  EXPECT_TRUE((*window)->Closed());
  EXPECT_EQ((*window)->CopyThread, nullptr);
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 50000);
}

// The run never waits for the window: while the main thread serves nothing,
// the whole run gets done, all but its end-of-run call, and its last status
// is shown once that call comes.
TEST_F(RunControlTest, RunGoesOnWhileTheWindowServesNothingAndEndsWithItsLastStatus) {
  constexpr int kFiles = 1000;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = std::to_string(100000 + i) + ".wav";
    WriteFile(u"src/Chan1/20240315/" + platform::FromNative(name), "x");
  }
  auto window = WindowFor(Path(u"src"), Path(u"dst"), u"0", Path(u"run.log"));
  (*window)->StartBackup();
  ASSERT_NE((*window)->CopyThread, nullptr);

  // Some two seconds here; a loaded machine, or Wine's slower files, may
  // take longer, and a run that waits for the window never gets there.
  const std::filesystem::path log(Path(u"run.log"));
  std::string logBeforeServing;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (logBeforeServing.find("Elapsed time:") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(log, std::ios::binary);
    logBeforeServing.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_NE(logBeforeServing.find("Elapsed time:"), std::string::npos) << "the run waited for the window";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path(u"dst/Chan1/20240315")), {}), kFiles);
  EXPECT_NE((*window)->CopyThread, nullptr) << "the run ended without its end-of-run call";

  WaitForRunEnd(*window);
  // The last file the run copied, as its log names it.
  const std::size_t lastNew = logBeforeServing.rfind("NEW     ");
  ASSERT_NE(lastNew, std::string::npos);
  const std::size_t nameStart = lastNew + 8;
  const std::string lastName =
      logBeforeServing.substr(nameStart, logBeforeServing.find('\r', nameStart) - nameStart);
  EXPECT_EQ(window->View.Status,
            u"Copying: " + Path(u"src/Chan1/20240315/" + platform::FromNative(lastName)));
}

TEST_F(RunControlTest, OrderCheckRefusesStartAndStopWhileThePanelShows) {
  auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"1", u"");
  (*window)->SetDateTimePanelVisible(true);
  (*window)->SetPickerDate(TControl::DtpStartDate, platform::EncodeDate(2024, 3, 15));
  (*window)->SetPickerTime(TControl::DtpStartTime, platform::EncodeTime(12, 0, 0));
  (*window)->SetPickerDate(TControl::DtpEndDate, platform::EncodeDate(2024, 3, 15));
  (*window)->SetPickerTime(TControl::DtpEndTime, platform::EncodeTime(12, 0, 0));
  window->Handle(&TFrmMain::BtnStartClick);
  EXPECT_EQ(presenter.Beeps, 1);
  EXPECT_EQ(presenter.Texts(),
            std::vector<std::u16string>{u"End date/time must be after the start date/time"});
  EXPECT_EQ(window->View.Focus, TControl::DtpEndDate);
  EXPECT_EQ((*window)->CopyThread, nullptr);

  // Hidden, the panel's pickers play no part.
  (*window)->SetDateTimePanelVisible(false);
  window->Handle(&TFrmMain::BtnStartClick);
  EXPECT_NE((*window)->CopyThread, nullptr);
  WaitForRunEnd(*window);
}

}  // namespace

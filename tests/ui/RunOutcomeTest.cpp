// How a run ended, on the status line once it is over: until the next run
// or until the user changes a value, whatever else the window refreshes.

#include <filesystem>
#include <functional>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Text.h"
#include "ui/RunOutcome.h"

namespace {

// Each row gives the preview flag, the stopped flag, a reason for not running, the files copied
// and skipped, the file errors, the folder errors, and whether there is a log to point to. File
// errors are plain "errors" until folder errors stand beside them: 1 and 2 then read "1 file
// error, 2 folder errors". A reason takes the place of the counts, and its line break comes out as
// "?".
TEST(RunOutcomeText, NamesHowTheRunEndedWithItsCounts) {
  const struct {
    ui::TRunEnding Outcome;
    const char16_t* Expected;
  } rows[] = {
      {{false, false, u"", 120, 3, 0, 0, true}, u"Completed: 120 copied, 3 skipped"},
      {{false, false, u"", 120, 3, 2, 0, true}, u"Completed: 120 copied, 3 skipped, 2 errors (see the log)"},
      {{false, false, u"", 0, 0, 1, 0, true}, u"Completed: 0 copied, 0 skipped, 1 error (see the log)"},
      {{false, false, u"", 5, 0, 2, 0, false}, u"Completed: 5 copied, 0 skipped, 2 errors"},  // no log to see
      {{false, false, u"", 3, 0, 0, 1, true},
       u"Completed: 3 copied, 0 skipped, 1 folder error (see the log)"},
      {{false, false, u"", 3, 0, 1, 2, true},
       u"Completed: 3 copied, 0 skipped, 1 file error, 2 folder errors (see the log)"},
      {{false, true, u"", 7, 1, 0, 0, true}, u"Stopped: 7 copied, 1 skipped"},
      {{true, false, u"", 9, 2, 0, 0, true}, u"Preview completed: 9 would be copied, 2 skipped"},
      {{true, true, u"", 1, 0, 0, 0, false}, u"Preview stopped: 1 would be copied, 0 skipped"},
      {{false, false, u"Source folder X\nY does not exist", 0, 0, 0, 0, true},
       u"Not run: Source folder X?Y does not exist (see the log)"},
  };
  for (const auto& row : rows) EXPECT_EQ(ui::OutcomeText(row.Outcome), row.Expected);
}

class RunOutcomeTest : public UiTest {
 protected:
  // Takes a window through one whole run and hands it back with the outcome shown. The arrange
  // step comes after the fields are filled, so that it can overwrite one of them, and before the
  // start, which uses them.
  std::unique_ptr<TestWindow> EndedRun(const std::function<void(TestWindow&)>& arrange, bool stop) {
    // With the clock fixed on 15 March, a maximum age of 1 takes in the folders of 14 and 15 March
    // but not 10 March: 2 days in 2 channels, so 4 files.
    auto window = WindowFor(MakeSourceTree(), Path(u"dst"), u"1", Path(u"run.log"));
    arrange(*window);
    (*window)->StartBackup();
    // While a run is under way the start button's handler stops it.
    if (stop) window->Handle(&TFrmMain::BtnStartClick);
    if ((*window)->CopyThread != nullptr) WaitForRunEnd(*window);
    (*window)->RefreshIfDue();
    return window;
  }
};

TEST_F(RunOutcomeTest, StatusLineTellsCleanFailedStoppedAndUnrunRunsApart) {
  // Only the beginning of the status is compared, because a stopped run's counts depend on how far
  // it got and the reason for not running follows its prefix.
  const struct {
    const char* Outcome;
    std::function<void(TestWindow&)> Arrange;
    bool Stop;
    std::u16string Expected;
  } rows[] = {
      {"clean", [](TestWindow&) {}, false, u"Completed: 4 copied, 0 skipped"},
      {"a folder error", [this](TestWindow&) { WriteFile(u"dst/Chan1/20240315", "in the way"); }, false,
       u"Completed: 3 copied, 0 skipped, 1 folder error (see the log)"},
      {"stopped", [](TestWindow& w) { w.Type(TControl::EdtMaxAge, u"50000"); }, true, u"Stopped: "},
      {"source missing", [this](TestWindow& w) { w.Type(TControl::BEdtSourcePath, Path(u"missing")); }, false,
       u"Not run: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Outcome);
    // The rows share one test folder. Left in place, the copies of the clean run would occupy the
    // path where the next row writes its blocking file.
    std::filesystem::remove_all(std::filesystem::path(Path(u"dst")));
    auto window = EndedRun(row.Arrange, row.Stop);
    EXPECT_TRUE(window->View.Status.starts_with(row.Expected)) << platform::ToNative(window->View.Status);
    EXPECT_FALSE(window->View.Busy);
  }
}

TEST_F(RunOutcomeTest, OutcomeStaysUntilTheUserChangesAValueOrTheNextRunStarts) {
  auto window = EndedRun([](TestWindow&) {}, false);
  const std::u16string outcome = window->View.Status;
  ASSERT_TRUE(outcome.starts_with(u"Completed: "));
  // Moving the mouse, switching programs, opening a menu: input, no change.
  window->Input.Input();
  (*window)->RefreshIfDue();
  (*window)->UpdateControls();
  EXPECT_EQ(window->View.Status, outcome);

  // The next run: from its start on, never the last run's outcome.
  (*window)->SetText(TControl::EdtMaxAge, u"50000");
  // Puts the old outcome back by hand and empties the history, so that the first text recorded
  // next comes from the start of the run.
  window->View.Status = outcome;
  window->View.StatusHistory.clear();
  (*window)->StartBackup();
  // Must end the test on failure, since front() on an empty vector is undefined.
  ASSERT_FALSE(window->View.StatusHistory.empty());
  EXPECT_EQ(window->View.StatusHistory.front(), u"");
  window->Handle(&TFrmMain::BtnStartClick);
  (*window)->RefreshIfDue();
  EXPECT_TRUE(window->View.Status.starts_with(u"Stopped: ")) << platform::ToNative(window->View.Status);

  (*window)->SetText(TControl::EdtMaxAge, u"1");
  // Each edit gets a finished run of its own, because the edit before it has already cleared the
  // status.
  for (const auto& edit : {std::function<void()>([&] { window->Type(TControl::EdtMaxAge, u"2"); }),
                           std::function<void()>([&] { window->ClickUseDateTime(); }),
                           std::function<void()>([&] { window->Pick(TControl::DtpEndTime, 0.5); })}) {
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    (*window)->RefreshIfDue();
    // Without a text here, the empty status expected below would prove nothing.
    ASSERT_FALSE(window->View.Status.empty());
    edit();
    (*window)->RefreshIfDue();
    EXPECT_EQ(window->View.Status, u"");
  }
}

}  // namespace

// The File menu's run items: its ticks are kept in the settings (and stored
// only once used) and reach the window's runs (catch-up, an existing
// destination, verification); a preview run copies nothing; the last report
// a run wrote is opened through the presenter.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "UiTestSupport.h"
#include "platform/Text.h"

namespace {

class RunMenuTest : public UiTest {
 protected:
  std::unique_ptr<TestWindow> WindowWithFolders() {
    return WindowFor(MakeSourceTree(), Path(u"dst"), u"1", Path(u"run.log"));
  }
  std::string Log() const {
    std::ifstream in(std::filesystem::path(Path(u"run.log")), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(RunMenuTest, CatchUpTickIsKeptAndMakesTheWindowsRunsCatchUp) {
  {
    auto window = WindowWithFolders();
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_EQ(Log().find("Catch-up"), std::string::npos) << "no catch-up unless ticked";
    window->View.Close();
  }
  EXPECT_EQ(StoredInteger(u"Catch Up"), std::nullopt) << "an unused menu item stores nothing";

  {
    auto window = WindowWithFolders();
    window->Input.Clicked(TControl::CatchUp1);
    EXPECT_TRUE(window->View.Checked[TControl::CatchUp1]);
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_NE(Log().find("Catch-up: "), std::string::npos);
    EXPECT_TRUE(Exists(Path(u"dst/.tarnivox-backup-catch-up")));
    window->View.Close();
  }
  auto reopened = StartedWindow();
  EXPECT_TRUE(reopened->View.Checked[TControl::CatchUp1]);
  reopened->Input.Clicked(TControl::CatchUp1);
  EXPECT_FALSE(reopened->View.Checked[TControl::CatchUp1]);
}

TEST_F(RunMenuTest, NoCreateTickIsKeptAndARunIntoAMissingDestinationDoesNotStart) {
  {
    auto window = WindowWithFolders();
    window->Input.Clicked(TControl::NoCreate1);
    EXPECT_TRUE(window->View.Checked[TControl::NoCreate1]);
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_FALSE(Exists(Path(u"dst"))) << "a missing destination is not made";
    EXPECT_NE(Log().find("Destination folder not found: "), std::string::npos) << Log();
    (*window)->ApplicationEventsIdle();
    EXPECT_EQ(window->View.Status.rfind(u"Not run: Destination folder not found: ", 0), 0u)
        << platform::ToNative(window->View.Status);
    window->View.Close();
  }
  auto reopened = StartedWindow();
  EXPECT_TRUE(reopened->View.Checked[TControl::NoCreate1]);
  std::filesystem::create_directories(std::filesystem::path(Path(u"dst")));
  reopened->Input.Clicked(TControl::NoCreate1);
  EXPECT_FALSE(reopened->View.Checked[TControl::NoCreate1]);
}

TEST_F(RunMenuTest, VerifyTickIsKeptAndMakesTheWindowsRunsKeepChecksumLists) {
  const std::u16string list = Path(u"dst/.tarnivox-backup-checksums/Chan1/20240315.sha256");
  {
    auto window = WindowWithFolders();
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_FALSE(Exists(list)) << "no verification unless ticked";
    window->View.Close();
  }
  EXPECT_EQ(StoredInteger(u"Verify"), std::nullopt) << "an unused menu item stores nothing";

  {
    auto window = WindowWithFolders();
    window->Input.Clicked(TControl::Verify1);
    EXPECT_TRUE(window->View.Checked[TControl::Verify1]);
    std::filesystem::remove_all(std::filesystem::path(Path(u"dst")));
    // A recording written this very second gets an older copy, which is
    // copied again next time and not verified yet.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(Path(u"src"))))
      if (entry.is_regular_file())
        std::filesystem::last_write_time(
            entry.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    (*window)->StartBackup();
    WaitForRunEnd(*window);
    EXPECT_TRUE(Exists(list)) << Log();
    EXPECT_NE(Log().find("Verified:"), std::string::npos) << Log();
    window->View.Close();
  }
  EXPECT_EQ(StoredInteger(u"Verify"), 1);
  auto reopened = StartedWindow();
  EXPECT_TRUE(reopened->View.Checked[TControl::Verify1]);
  reopened->Input.Clicked(TControl::Verify1);
  EXPECT_FALSE(reopened->View.Checked[TControl::Verify1]);
}

TEST_F(RunMenuTest, OpenLastReportOpensWhatTheLastRunWroteByItsFullPath) {
  auto window = WindowWithFolders();
  EXPECT_FALSE(window->View.Enabled[TControl::OpenReport1]) << "no run, no report";

  // A report that cannot be written leaves nothing to open.
  (*window)->ReportFile = Path(u"missing/report.html");
  (*window)->StartBackup();
  WaitForRunEnd(*window);
  EXPECT_FALSE(window->View.Enabled[TControl::OpenReport1]);
  EXPECT_EQ((*window)->LastReport(), u"");

  const std::u16string page = Path(u"report.html");
  (*window)->ReportFile = page;
  (*window)->StartBackup();
  WaitForRunEnd(*window);
  ASSERT_TRUE(window->View.Enabled[TControl::OpenReport1]);
  EXPECT_NE(Log().find("Report: written to " + platform::ToNative(page)), std::string::npos) << Log();
  window->Input.Clicked(TControl::OpenReport1);
  EXPECT_EQ(presenter.OpenedDocuments, std::vector<std::u16string>{page});
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();

  // The next run's report fails: the last one written, whole, is still offered.
  (*window)->ReportFile = Path(u"missing/report.json");
  (*window)->StartBackup();
  WaitForRunEnd(*window);
  EXPECT_TRUE(window->View.Enabled[TControl::OpenReport1]);
  EXPECT_EQ((*window)->LastReport(), page);

  presenter.NextOpenProblem = u"cannot start xdg-open (No such file or directory)";
  window->Input.Clicked(TControl::OpenReport1);
  EXPECT_EQ(presenter.Texts(),
            std::vector<std::u16string>{u"Cannot open the report " + page +
                                        u": cannot start xdg-open (No such file or directory)"});

  std::filesystem::remove(std::filesystem::path(page));
  presenter.Messages.clear();
  presenter.OpenedDocuments.clear();
  window->Input.Clicked(TControl::OpenReport1);
  EXPECT_TRUE(presenter.OpenedDocuments.empty()) << "a report gone is not handed to the browser";
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"The last report is no longer there: " + page});
}

TEST_F(RunMenuTest, PreviewRunCopiesNothingAndTheNextStartIsABackup) {
  auto window = WindowWithFolders();
  // A preview of a small tree may end while the click is still serving
  // messages, so the log, not the job's pointer, shows that it ran.
  window->Input.Clicked(TControl::Preview1);
  WaitForRunEnd(*window);
  EXPECT_NE(Log().find("WOULD COPY NEW     093000.wav"), std::string::npos) << Log();
  EXPECT_FALSE(Exists(Path(u"dst")));

  (*window)->StartBackup();
  WaitForRunEnd(*window);
  EXPECT_TRUE(Exists(Path(u"dst/Chan1/20240315/093000.wav")));
}

}  // namespace

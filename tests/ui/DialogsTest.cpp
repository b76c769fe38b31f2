// The presenter: the error box's full-stop rule, and the run without a
// display, which never waits on a person.

#include <fstream>
#include <iterator>

#include "UiTestSupport.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"

namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
  const struct {
    std::u16string Message;
    std::u16string Shown;
  } rows[] = {
      {u"'' is not a valid integer value", u"'' is not a valid integer value."},
      {u"Invalid data type for 'Source Path'", u"Invalid data type for 'Source Path'"},
      {u"Ends with a stop.", u"Ends with a stop."},
      {u"dash-", u"dash-"},
      {u"slash/", u"slash/."},
      {u"", u""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ui::ErrorBoxText(row.Message), row.Shown) << platform::ToNative(row.Message);
}

class HeadlessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::SetPresenter(nullptr);
    ui::SetHeadless(true);
  }
};

TEST_F(HeadlessTest, MessagesGoToStandardErrorAsOneLine) {
  testing::internal::CaptureStderr();
  ui::ShowMessage(u"Cannot create log file path!");
  ui::ShowError(u"two\nlines");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tarnivox Backup: Cannot create log file path!\nTarnivox Backup: two lines.\n");
  EXPECT_EQ(ui::BrowseForFolder({u"Select Destination Folder:", u"/", true}), u"");
}

TEST_F(HeadlessTest, HelpSwitchPrintsTheHelpTextAndCloses) {
  testing::internal::CaptureStdout();
  auto window = StartedWindow({u"/?"});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, platform::ToNative(ui::HelpText()) + "\n");
  EXPECT_TRUE((*window)->Closed());
}

TEST_F(HeadlessTest, StartUpThatWouldWaitClosesAndStoresTheSettings) {
  const struct {
    const char* Rule;
    std::vector<std::u16string> Arguments;
  } rows[] = {
      {"unattended start that could not begin", {Path(u"missing"), Path(u"dst"), u"/Maxage:"}},
      {"interactive start", {}},
  };
  for (const auto& row : rows) {
    // Text where a number belongs reads as no value: only a save makes it one.
    Store()->WriteString(u"Maximum Days", u"5");
    testing::internal::CaptureStderr();
    auto window = StartedWindow(row.Arguments);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE((*window)->Closed()) << row.Rule;
    EXPECT_EQ(StoredInteger(u"Maximum Days"), 10) << row.Rule;
  }
}

// An unattended run with a screen (always so on Windows): the screen's boxes
// are there, but nobody may be at it.
class UnattendedWithAScreen : public UiTest {
 protected:
  struct Entry {
    platform::TSystemLogLevel Level;
    std::u16string Text;
    bool operator==(const Entry&) const = default;
  };

  void SetUp() override {
    UiTest::SetUp();
    ui::SetPresenter(nullptr);
    ui::SetScreenPresenter(&presenter);
    platform::SetSystemLogWriter([this](platform::TSystemLogLevel level, std::u16string_view text) {
      systemLog.push_back({level, std::u16string(text)});
    });
  }
  void TearDown() override {
    platform::SetSystemLogWriter({});
    ui::SetScreenPresenter(nullptr);
    UiTest::TearDown();
  }

  std::vector<Entry> systemLog;
};

TEST_F(UnattendedWithAScreen, UncreatableLogFolderShowsNoBoxButTellsStandardErrorAndTheSystemLogAndEnds) {
  WriteFile(u"blocker");
  testing::internal::CaptureStderr();
  auto window =
      StartedWindow({MakeSourceTree(), Path(u"dst"), u"/Maxage:1", u"/Log:" + Path(u"blocker/logs/run.log")});
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
  EXPECT_EQ(printed, "Tarnivox Backup: Cannot create log file path!\n");
  EXPECT_EQ(systemLog,
            (std::vector<Entry>{{platform::TSystemLogLevel::kWarning, u"Cannot create log file path!"}}));
  EXPECT_TRUE((*window)->Closed());
}

TEST_F(UnattendedWithAScreen, RunThatCannotRunSaysWhyOnStandardErrorAndInTheSystemLog) {
  testing::internal::CaptureStderr();
  auto window = StartedWindow({Path(u"unplugged"), Path(u"dst"), u"/Maxage:1", u"/Log:" + Path(u"run.log")});
  const std::string printed = testing::internal::GetCapturedStderr();

  const std::u16string reason = u"Source folder not found: " + Path(u"unplugged");
  EXPECT_EQ(printed, "Tarnivox Backup: " + platform::ToNative(reason) + "\n");
  EXPECT_EQ(systemLog, (std::vector<Entry>{{platform::TSystemLogLevel::kError, reason}}));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
  std::ifstream log(std::filesystem::path(Path(u"run.log")), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find(platform::ToNative(reason) + "\r\n"), std::string::npos) << text;
}

TEST_F(UnattendedWithAScreen, MessageDuringARunGoesIntoItsOpenLogToo) {
  ui::SetUnattended(true);
  ui::SetOpenRunLog(Path(u"run.log"));
  testing::internal::CaptureStderr();
  ui::ShowError(u"Disk on fire");
  testing::internal::GetCapturedStderr();
  std::ifstream log(std::filesystem::path(Path(u"run.log")), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_EQ(text, "10:00:00 Disk on fire.\r\n");
  EXPECT_EQ(systemLog, (std::vector<Entry>{{platform::TSystemLogLevel::kError, u"Disk on fire."}}));
}

TEST_F(UnattendedWithAScreen, WindowStartedByAPersonKeepsItsBoxes) {
  auto window = StartedWindow();
  ui::ShowMessage(u"Cannot create log file path!");
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"Cannot create log file path!"});
  EXPECT_TRUE(systemLog.empty());
}

}  // namespace

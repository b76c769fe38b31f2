// The presenter: the error box's full-stop rule, and the run without a
// display, which never waits on a person.

#include <fstream>
#include <iterator>

#include "UiTestSupport.h"
#include "cli/Help.h"
#include "platform/SystemLog.h"
#include "platform/Text.h"

namespace {

// Checks where messages go in three settings: the error text rule by itself, a run without a
// display, and an unattended run that has a screen. Both fixtures run the base set-up first and
// then take the presenter away, so that a message has to find another way out. Tests start
// capturing a standard stream before the window starts, because start-up itself may print. The
// screen fixture also collects system log entries and checks that no box was shown.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
  // The last character is compared with the full stop, U+002E. A slash, U+002F, is just above it
  // and gets a stop; a dash, U+002D, and a closing quote, U+0027, are below it and get none. An
  // empty message stays empty.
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

// Before a screen's presenter is installed, nothing waits on a person.
class HeadlessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::SetPresenter(nullptr);
  }
};

TEST_F(HeadlessTest, MessagesGoToStandardErrorAsOneLine) {
  testing::internal::CaptureStderr();
  ui::ShowMessage(u"Cannot create log file path!");
  // The line break inside the text becomes a space, so one message stays one line of output.
  ui::ShowError(u"two\nlines");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tarnivox Backup: Cannot create log file path!\nTarnivox Backup: two lines.\n");
  // With nobody to choose, the browser returns at once with an empty path, which is also what a
  // cancelled choice gives.
  EXPECT_EQ(ui::BrowseForFolder({u"Select Destination Folder:", u"/", true}), u"");
}

TEST_F(HeadlessTest, HelpSwitchPrintsTheHelpTextAndCloses) {
  testing::internal::CaptureStdout();
  auto window = StartedWindow({u"/?"});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, platform::ToNative(cli::HelpText()) + "\n");
  EXPECT_TRUE((*window)->Closed());
}

// A window started by a person, with a screen: its boxes are shown there.
class WithAScreen : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::SetPresenter(nullptr);
    ui::SetScreenPresenter(&presenter);
    platform::SetSystemLogWriter(
        [this](platform::TSystemLogLevel, std::u16string_view) { ++systemLogEntries; });
  }
  void TearDown() override {
    platform::SetSystemLogWriter({});
    ui::SetScreenPresenter(nullptr);
    UiTest::TearDown();
  }

  int systemLogEntries = 0;
};

TEST_F(WithAScreen, WindowStartedByAPersonKeepsItsBoxes) {
  auto window = StartedWindow();
  ui::ShowMessage(u"Cannot create log file path!");
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"Cannot create log file path!"});
  EXPECT_EQ(systemLogEntries, 0);
}

}  // namespace

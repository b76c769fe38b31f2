// The presenter: the error box's full-stop rule, and the run without a
// display, which never waits on a person.

#include <QCoreApplication>
#include <QFile>

#include "UiTestSupport.h"
#include "help/FmHelp.h"

namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
  const struct {
    QString Message;
    QString Shown;
  } rows[] = {
      {"'' is not a valid integer value", "'' is not a valid integer value."},
      {"Invalid data type for 'Source Path'", "Invalid data type for 'Source Path'"},
      {"Ends with a stop.", "Ends with a stop."},
      {"dash-", "dash-"},
      {"slash/", "slash/."},
      {"", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(Dialogs::ErrorBoxText(row.Message), row.Shown) << row.Message.toStdString();
}

class HeadlessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Dialogs::SetPresenter(nullptr);
    Dialogs::SetHeadless(true);
  }
};

TEST_F(HeadlessTest, MessagesGoToStandardErrorAsOneLine) {
  testing::internal::CaptureStderr();
  Dialogs::ShowMessage("Cannot create log file path!");
  Dialogs::ShowError("two\nlines");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tarnivox Backup: Cannot create log file path!\nTarnivox Backup: two lines.\n");
  EXPECT_EQ(Dialogs::BrowseForFolder({"Select Destination Folder:", "/", true}), "");
}

TEST_F(HeadlessTest, HelpSwitchPrintsTheHelpTextAndCloses) {
  testing::internal::CaptureStdout();
  auto window = StartedWindow({"/?"});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, TFrmHelp::HelpText().toStdString() + "\n");
  EXPECT_TRUE(window->Closed());
}

TEST_F(HeadlessTest, StartUpThatWouldWaitClosesAndStoresTheSettings) {
  const struct {
    const char* Rule;
    QStringList Arguments;
  } rows[] = {
      {"unattended start that could not begin", {Path("missing"), Path("dst"), "/Maxage:"}},
      {"interactive start", {}},
  };
  for (const auto& row : rows) {
    QFile::remove(SettingsFile());
    testing::internal::CaptureStderr();
    auto window = StartedWindow(row.Arguments);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window->Closed()) << row.Rule;
    EXPECT_TRUE(ReadSettingsFile().contains("\"Maximum Days\"=dword:0000000a")) << row.Rule;
  }
}

}  // namespace

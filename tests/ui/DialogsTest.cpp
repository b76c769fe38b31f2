// The presenter: the error box's full-stop rule, and the run without a
// display, which never waits on a person.

#include "UiTestSupport.h"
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

}  // namespace

// The window's input: which handler each event of each control runs, the
// check box's state before its handler, and no input once the logic has gone.
// Both front ends only translate their toolkit's events into these calls.

#include "UiTestSupport.h"

namespace {

// Calls the window's input layer directly, as a front end would, and checks what the logic did
// through three recorders: the fake view, the presenter and the logic itself. The presenter counts
// help, browser and message requests, and hands back the paths that a test has put into it
// beforehand. The tests share the presenter with their window, so its counts add up over a whole
// test.
class WindowInputTest : public UiTest {};

TEST_F(WindowInputTest, ClicksReachTheirHandlersTheBoxsStateFirst) {
  auto window = StartedWindow();
  ui::TMainInput& input = window->Input;
  input.Clicked(TControl::ShowDateTimeoption1);
  EXPECT_TRUE(window->View.PanelVisible);

  // The second argument is the box's new state. It has to be stored before the handler runs, since
  // the handler enables the pickers and disables the age field according to it.
  input.Clicked(TControl::CbxUseDateTime, true);
  EXPECT_TRUE(window->Frm.UseDateTime());
  EXPECT_TRUE(window->View.Enabled[TControl::DtpStartDate]) << "the handler saw the new state";
  EXPECT_FALSE(window->View.Enabled[TControl::EdtMaxAge]);

  input.Clicked(TControl::HelpAbout1);
  EXPECT_EQ(presenter.HelpShown, 1);
  input.Clicked(TControl::LblSource);  // bound to nothing
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

// Nothing may escape into a toolkit's loop, whichever path the input took: a
// failure goes to the error box and the window goes on.
TEST_F(WindowInputTest, EveryInputPathShowsAFailureInTheErrorBox) {
  auto window = StartedWindow();
  ui::TMainInput& input = window->Input;
  input.TextEdited(TControl::BtnStart, u"x");  // no edit: the logic refuses it
  input.PickerEdited(TControl::BtnStart, 0);   // no picker
  ASSERT_EQ(presenter.Messages.size(), 2u) << presenter.Joined();
  for (const auto& message : presenter.Messages) {
    EXPECT_EQ(message.Kind, ui::TMessageKind::Error);
  }
  EXPECT_EQ(presenter.Texts(), (std::vector<std::u16string>{u"not an edit.", u"not a picker."}));
  // Two failures in a row must not block the close either.
  EXPECT_TRUE(input.CloseQuery());
}

TEST_F(WindowInputTest, FolderFieldsButtonsBrowseForAFolderTheLogFieldsForAFile) {
  auto window = StartedWindow();
  presenter.NextFolder = Path(u"rec");
  window->Input.FolderButton(TControl::BEdtSourcePath);
  ASSERT_EQ(presenter.FolderRequests.size(), 1u);
  EXPECT_EQ(window->View.Texts[TControl::BEdtSourcePath], Path(u"rec"));

  window->Input.FolderButton(TControl::BEdtLogFile);
  // Still the one request from the source field: the log field's button asked for a file instead.
  EXPECT_EQ(presenter.FolderRequests.size(), 1u);
  EXPECT_EQ(presenter.SaveFileRequests.size(), 1u);
}

TEST_F(WindowInputTest, AltDownAndF4InAPathFieldOpenItsBrowserElsewhereNothing) {
  auto window = StartedWindow();
  presenter.NextFolder = Path(u"rec");
  presenter.NextSaveFile = Path(u"run.log");
  for (const ui::TKey key : {ui::TKey::AltDown, ui::TKey::F4}) {
    EXPECT_TRUE(window->Input.KeyPressed(TControl::BEdtDestinationPath, key));
    EXPECT_TRUE(window->Input.KeyPressed(TControl::BEdtLogFile, key));
    EXPECT_FALSE(window->Input.KeyPressed(TControl::EdtMaxAge, key)) << "left to the control";
    EXPECT_FALSE(window->Input.KeyPressed(TControl::DtpStartDate, key)) << "the picker's own calendar";
  }
  // Two keys, each pressed once in the destination field, make two requests; the age field and the
  // picker added none.
  ASSERT_EQ(presenter.FolderRequests.size(), 2u);
  EXPECT_TRUE(presenter.FolderRequests[0].NewFolderButton) << "the destination's browser";
  EXPECT_EQ(presenter.SaveFileRequests.size(), 2u);
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], Path(u"rec"));
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], Path(u"run.log"));
}

TEST_F(WindowInputTest, EnterStartsARunWhenStartWouldAndNeverStopsOne) {
  auto window = StartedWindow();
  window->Type(TControl::BEdtSourcePath, Path(u"missing"));
  window->Type(TControl::BEdtDestinationPath, Path(u"dst"));
  // The large age serves the second half of the test, which needs the run to be there still when
  // Enter comes again.
  window->Type(TControl::EdtMaxAge, u"50000");
  window->Type(TControl::BEdtLogFile, u"");
  window->Input.Enter();
  EXPECT_EQ((*window)->CopyThread, nullptr) << "Start is disabled without a source";

  window->Type(TControl::BEdtSourcePath, MakeSourceTree());
  window->Input.Enter();
  ASSERT_NE((*window)->CopyThread, nullptr);
  window->Input.Enter();
  EXPECT_NE((*window)->CopyThread, nullptr) << "Enter stopped the run";
  // A run that ends leaves a "Done" here, so an empty list shows that the second Enter ended
  // nothing.
  EXPECT_TRUE(presenter.Debug.empty());
  window->Input.Clicked(TControl::BtnStart);
  EXPECT_EQ((*window)->CopyThread, nullptr);
}

TEST_F(WindowInputTest, LeavingAFieldRunsItsRuleAndItsFailureGoesToTheErrorBox) {
  auto window = StartedWindow();
  // Emptying the field raises no error by itself, as the user may be about to type a new number;
  // the check comes on leaving.
  window->Input.TextEdited(TControl::EdtMaxAge, u"");
  window->Input.Left(TControl::BEdtSourcePath);
  EXPECT_TRUE(presenter.Messages.empty()) << "the source field has no rule on leaving";

  window->Input.Left(TControl::EdtMaxAge);
  EXPECT_EQ(presenter.Texts(), std::vector<std::u16string>{u"'' is not a valid integer value."});
  EXPECT_EQ(presenter.Messages.front().Kind, ui::TMessageKind::Error);
}

TEST_F(WindowInputTest, WithoutALogicTheInputGoesNowhereAndACloseIsAllowed) {
  auto window = StartedWindow();
  // Cuts the input off from the logic while window, view and logic live on, so that the lines
  // below can check that none of them changed.
  window->Input.Attach(nullptr);
  window->Input.Clicked(TControl::ShowDateTimeoption1);
  // With a logic attached, this empty text would bring up the conversion error on leaving.
  window->Input.TextEdited(TControl::EdtMaxAge, u"");
  window->Input.Left(TControl::EdtMaxAge);
  window->Input.Idle();
  window->Input.StatusTimer();
  EXPECT_FALSE(window->View.PanelVisible);
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
  EXPECT_TRUE(window->Input.CloseQuery());
  // The close was allowed without asking the logic, so the logic has not gone through its own
  // closing.
  EXPECT_FALSE(window->Frm.Closed());
}

}  // namespace

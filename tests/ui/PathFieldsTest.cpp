// The path fields: the folder browsers behind the buttons and the creation
// of the log folder on leaving the log field.

#include "UiTestSupport.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

// Checks how the source, destination and log fields take a path from a dialog, a drop or typing,
// and what leaving the log field does on disk. A test puts the answer into the fake presenter,
// runs the button's or the exit handler, and then looks at the recorded requests and messages.
// Field text is often compared twice, in the form and in the view, because the two must agree.
// Folders for the log are made by the exit rule, not by the dialog.
class PathFieldsTest : public UiTest {};

TEST_F(PathFieldsTest, BrowsersStartAtTheRootAndFillTheirField) {
  auto window = StartedWindow();
  // The field holds a path of its own, so a request that starts at the root shows that the browser
  // ignores it.
  window->Type(TControl::BEdtSourcePath, u"/somewhere/else");
  // The answer has to be in place before the handler runs, since the handler asks and fills the
  // field within the one call.
  presenter.NextFolder = u"/data/rec";
  window->Handle(&TFrmMain::BEdtSourcePathRightButtonClick);
  presenter.NextFolder = u"/backup";
  window->Handle(&TFrmMain::BEdtDestinationPathRightButtonClick);

  ASSERT_EQ(presenter.FolderRequests.size(), 2u);
  EXPECT_EQ(presenter.FolderRequests[0].Prompt, u"Select Tarnivox Folder:");
  const std::filesystem::path start(presenter.FolderRequests[0].StartFolder);
  // The root is spelled differently from platform to platform, so the path is compared with its
  // own root part; the exact "/" is checked only where that is the delimiter.
  EXPECT_TRUE(start.has_root_path() && start == start.root_path()) << start.string() << " is no root";
  if (platform::PathDelimiter() == u'/') {
    EXPECT_EQ(presenter.FolderRequests[0].StartFolder, u"/");
  }
  // Only the destination browser offers to make a new folder; the source is expected to exist
  // already.
  EXPECT_FALSE(presenter.FolderRequests[0].NewFolderButton);
  EXPECT_EQ(presenter.FolderRequests[1].Prompt, u"Select Destination Folder:");
  EXPECT_EQ(presenter.FolderRequests[1].StartFolder, presenter.FolderRequests[0].StartFolder);
  EXPECT_TRUE(presenter.FolderRequests[1].NewFolderButton);
  EXPECT_EQ(window->View.Texts[TControl::BEdtSourcePath], u"/data/rec");
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"/backup");
  EXPECT_EQ((*window)->Text(TControl::BEdtDestinationPath), u"/backup");
}

TEST_F(PathFieldsTest, CancelledOrOneCharacterChoiceLeavesTheFieldAlone) {
  auto window = StartedWindow();
  // An empty answer is a cancelled dialog. A lone "/" is treated the same way, so the root itself
  // cannot be chosen here.
  for (const std::u16string answer : {u"", u"/"}) {
    // The window is shared by both answers, so the field is emptied each time to keep one round
    // from hiding the other.
    window->Type(TControl::BEdtDestinationPath, u"");
    presenter.NextFolder = answer;
    window->Handle(&TFrmMain::BEdtDestinationPathRightButtonClick);
    EXPECT_EQ((*window)->Text(TControl::BEdtDestinationPath), u"") << platform::ToNative(answer);
    EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"") << platform::ToNative(answer);
  }
}

TEST_F(PathFieldsTest, LogButtonAsksForAFileFromTheFieldsPathAndMakesNoFolderYet) {
  auto window = StartedWindow();
  // The logs folder does not exist, yet the dialog is still given the full path from the field as
  // its starting point.
  window->Type(TControl::BEdtLogFile, Path(u"logs/run.log"));
  presenter.NextSaveFile = u"";  // cancelled
  window->Handle(&TFrmMain::BEdtLogFileRightButtonClick);
  ASSERT_EQ(presenter.SaveFileRequests.size(), 1u);
  EXPECT_EQ(presenter.SaveFileRequests[0].Title, u"Select Log File");
  EXPECT_EQ(presenter.SaveFileRequests[0].StartFile, Path(u"logs/run.log"));
  EXPECT_EQ((*window)->Text(TControl::BEdtLogFile), Path(u"logs/run.log"));

  presenter.NextSaveFile = Path(u"new/night.log");
  window->Handle(&TFrmMain::BEdtLogFileRightButtonClick);
  EXPECT_EQ((*window)->Text(TControl::BEdtLogFile), Path(u"new/night.log"));
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], Path(u"new/night.log"));
  EXPECT_FALSE(Exists(Path(u"new"))) << "made when the field is left, as for a typed path";
  // Only this call makes the folder "new", which was still missing just after the dialog had
  // filled the field.
  window->Handle(&TFrmMain::BEdtLogFileExit);
  EXPECT_TRUE(Exists(Path(u"new")));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

TEST_F(PathFieldsTest, ADroppedPathFillsTheFieldOfItsKindAndRunsItsRule) {
  const std::u16string source = MakeSourceTree();
  // Whether a drop is taken depends on the path being a file or a folder, so both must really
  // exist on disk before the rows run.
  WriteFile(u"old.log");
  struct Row {
    const char* Rule;
    TControl Field;
    std::u16string Path;
    bool Taken;
  } rows[] = {
      {"a folder onto the source", TControl::BEdtSourcePath, source, true},
      {"a folder onto the destination", TControl::BEdtDestinationPath, Path(u"src/Chan1"), true},
      {"a file onto the log", TControl::BEdtLogFile, Path(u"old.log"), true},
      {"a file onto a folder field", TControl::BEdtSourcePath, Path(u"old.log"), false},
      {"a folder onto the log", TControl::BEdtLogFile, source, false},
      {"onto no path field", TControl::EdtMaxAge, source, false},
  };
  for (const Row& row : rows) {
    auto window = StartedWindow();
    window->Type(TControl::BEdtDestinationPath, Path(u"dst"));
    // A refused drop must leave the old text, so it is read first, after the destination has been
    // typed.
    const std::u16string before = (*window)->Text(row.Field);
    window->Input.Dropped(row.Field, row.Path);
    EXPECT_EQ((*window)->Text(row.Field), row.Taken ? row.Path : before) << row.Rule;
    EXPECT_EQ(window->View.Texts[row.Field], row.Taken ? row.Path : before) << row.Rule;
  }

  // As if typed: Start follows the source at once, and leaving the log
  // field's rule runs (a log whose folder is missing: a file dropped from a
  // folder that went away meanwhile).
  auto window = StartedWindow();
  window->Type(TControl::BEdtDestinationPath, Path(u"dst"));
  window->Input.Dropped(TControl::BEdtSourcePath, source);
  (*window)->RefreshIfDue();
  // The drop itself asks for the idle refresh, so one RefreshIfDue call is enough to enable Start;
  // source and destination must differ for that.
  EXPECT_TRUE(window->View.Enabled[TControl::BtnStart]);
  WriteFile(u"blocker");
  // No exit handler is called here, so the message below can only come from the drop running the
  // field's leaving rule.
  window->Input.Dropped(TControl::BEdtLogFile, Path(u"blocker/logs/run.log"));
  EXPECT_EQ(presenter.Texts(),
            std::vector<std::u16string>{u"Could not create directory " + Path(u"blocker/logs/")});
}

TEST_F(PathFieldsTest, LeavingTheLogFieldCreatesItsFolder) {
  // This file blocks the last row: a folder cannot be made beneath a plain file, and the message
  // names the folder part with its closing delimiter.
  WriteFile(u"blocker");
  struct Row {
    const char* Rule;
    std::u16string Log;
    std::u16string Folder;  // must exist afterwards; empty: nothing to check
    std::vector<std::u16string> Messages;
  } rows[] = {
      {"every missing level is created", Path(u"audio/logs/run.log"), Path(u"audio/logs"), {}},
      {"bare name does nothing", u"run.log", u"", {}},
      {"empty field does nothing", u"", u"", {}},
      {"a file in the way",
       Path(u"blocker/logs/run.log"),
       u"",
       {u"Could not create directory " + Path(u"blocker/logs/")}},
  };
  for (const Row& row : rows) {
    // The presenter outlives each row's window, so old messages are cleared or they would count
    // against the next row.
    presenter.Messages.clear();
    auto window = StartedWindow();
    window->Type(TControl::BEdtLogFile, row.Log);
    window->Handle(&TFrmMain::BEdtLogFileExit);
    if (!row.Folder.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(row.Folder))) << row.Rule;
    }
    EXPECT_EQ(presenter.Texts(), row.Messages) << row.Rule;
    // The typed text stays as it was, even when the folder could not be made.
    EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], row.Log) << row.Rule;
  }
  // Leaving the field with a bare name makes no file in the current folder either.
  EXPECT_FALSE(Exists(u"run.log"));
}

}  // namespace

// The path fields: the folder browsers behind the buttons and the creation
// of the log folder on leaving the log field.

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>

#include "UiTestSupport.h"

namespace {

class PathFieldsTest : public UiTest {};

TEST_F(PathFieldsTest, BrowsersStartAtTheRootAndFillTheirField) {
  auto window = StartedWindow();
  window->BEdtSourcePath->setText("/somewhere/else");
  presenter.NextFolder = "/data/rec";
  window->BEdtSourcePath->actions().first()->trigger();
  presenter.NextFolder = "/backup";
  window->BEdtDestinationPath->actions().first()->trigger();

  ASSERT_EQ(presenter.FolderRequests.size(), 2u);
  EXPECT_EQ(presenter.FolderRequests[0].Prompt, "Select Tarnivox Folder:");
  EXPECT_EQ(presenter.FolderRequests[0].StartFolder, "/");
  EXPECT_FALSE(presenter.FolderRequests[0].NewFolderButton);
  EXPECT_EQ(presenter.FolderRequests[1].Prompt, "Select Destination Folder:");
  EXPECT_TRUE(presenter.FolderRequests[1].NewFolderButton);
  EXPECT_EQ(window->BEdtSourcePath->text(), "/data/rec");
  EXPECT_EQ(window->BEdtDestinationPath->text(), "/backup");
}

TEST_F(PathFieldsTest, CancelledOrOneCharacterChoiceLeavesTheFieldAlone) {
  auto window = StartedWindow();
  for (const QString& answer : {QString(""), QString("/")}) {
    window->BEdtDestinationPath->setText("");
    presenter.NextFolder = answer;
    window->BEdtDestinationPathRightButtonClick();
    EXPECT_EQ(window->BEdtDestinationPath->text(), "") << answer.toStdString();
  }
}

TEST_F(PathFieldsTest, LeavingTheLogFieldCreatesItsFolder) {
  WriteFile("blocker");
  struct Row {
    const char* Rule;
    QString Log;
    QString Folder;  // must exist afterwards; empty: nothing to check
    QStringList Messages;
  } rows[] = {
      {"every missing level is created", Path("audio/logs/run.log"), Path("audio/logs"), {}},
      {"bare name does nothing", "run.log", "", {}},
      {"empty field does nothing", "", "", {}},
      {"a file in the way",
       Path("blocker/logs/run.log"),
       "",
       {"Could not create directory " + Path("blocker/logs/")}},
  };
  for (const Row& row : rows) {
    presenter.Messages.clear();
    auto window = StartedWindow();
    window->BEdtLogFile->setText(row.Log);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(window->BEdtLogFile, &leave);
    QCoreApplication::processEvents();
    if (!row.Folder.isEmpty()) {
      EXPECT_TRUE(QDir(row.Folder).exists()) << row.Rule;
    }
    EXPECT_EQ(presenter.Texts(), row.Messages) << row.Rule;
    EXPECT_EQ(window->BEdtLogFile->text(), row.Log) << row.Rule;
  }
  EXPECT_FALSE(QDir("run.log").exists());
}

TEST_F(PathFieldsTest, TextSetByTheProgramCreatesNothing) {
  auto window = StartedWindow();
  window->BEdtLogFile->setText(Path("never/run.log"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QDir(Path("never")).exists());
}

}  // namespace

// Run control: when Start is allowed, how the log path is resolved, Stop,
// closing during a run, the order check and the idle refresh.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Path.h"
#include "platform/Registry.h"

namespace {

class RunControlTest : public UiTest {
 protected:
  std::unique_ptr<TFrmMain> WindowFor(const QString& source, const QString& destination,
                                      const QString& maxAge, const QString& log) {
    auto window = StartedWindow();
    window->BEdtSourcePath->setText(source);
    window->BEdtDestinationPath->setText(destination);
    window->EdtMaxAge->setText(maxAge);
    window->BEdtLogFile->setText(log);
    return window;
  }

  // A run that lasts: one "Checking" round trip per day and channel over
  // some fifty thousand days.
  std::unique_ptr<TFrmMain> StartLongRun() {
    auto window = WindowFor(MakeSourceTree(), Path("dst"), "50000", "");
    window->StartBackup();
    window->UpdateControls();
    return window;
  }
};

TEST_F(RunControlTest, StartNeedsAnExistingSourceThatDiffersFromTheDestination) {
  const QString source = MakeSourceTree();
  QDir().mkpath(Path("SRC"));
  struct Row {
    const char* Rule;
    QString Source;
    QString Destination;
    bool Enabled;
  } rows[] = {
      {"existing source, other destination", source, Path("dst"), true},
      {"source equals destination", source, source, false},
      {"missing source", Path("missing"), Path("dst"), false},
      {"empty source", "", Path("dst"), false},
      {"equal but for letter case", source, Path("SRC"), true},
  };
  for (const Row& row : rows) {
    auto window = WindowFor(row.Source, row.Destination, "10", "");
    window->UpdateControls();
    EXPECT_EQ(window->BtnStart->isEnabled(), row.Enabled) << row.Rule;
  }
}

TEST_F(RunControlTest, IdleWindowShowsStartAStillBarAndNoStatus) {
  auto window = WindowFor(MakeSourceTree(), Path("dst"), "10", "");
  window->StatusBar->showMessage("Checking something");
  window->UpdateControls();
  EXPECT_EQ(window->BtnStart->text(), "&Start");
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
}

TEST_F(RunControlTest, TheEventLoopRefreshesWhenIdle) {
  auto window = WindowFor(MakeSourceTree(), Path("dst"), "10", "");
  window->StatusBar->showMessage("left over");
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
  EXPECT_TRUE(window->BtnStart->isEnabled());
}

// An idle window must neither use the processor nor touch a file: after a
// run, the still bar stops redrawing itself, the loop sleeps, and the
// refresh that reads the source folder waits for the user's next input.
TEST_F(RunControlTest, AfterARunTheIdleWindowSleepsUntilInput) {
  const auto runLoop = [](int milliseconds) {
    int waits = 0;
    QEventLoop loop;
    const QMetaObject::Connection counter = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++waits; });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counter);
    return waits;
  };
  auto window = StartLongRun();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  runLoop(100);  // the busy bar animates
  ASSERT_NE(window->CopyThread, nullptr);
  window->BtnStartClick();
  runLoop(100);  // the end-of-run refresh
  EXPECT_EQ(window->BtnStart->text(), "&Start");
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);

  ASSERT_TRUE(QDir(window->BEdtSourcePath->text()).removeRecursively());
  const int waits = runLoop(500);
  // A busy bar redraws some 30 times in that time, each time waking the loop.
  EXPECT_LE(waits, 5) << "the loop woke for nothing";
  EXPECT_TRUE(window->BtnStart->isEnabled()) << "the idle loop looked at the source folder";

  QTest::keyClick(window->EdtMaxAge, Qt::Key_End);
  runLoop(50);
  EXPECT_FALSE(window->BtnStart->isEnabled()) << "input brings the refresh back";
}

TEST_F(RunControlTest, LogPathRules) {
  WriteFile("blocker");  // a file where a log folder should be
  const QString bare = QStringLiteral("tvx-ui-log-%1.log").arg(QCoreApplication::applicationPid());
  struct Row {
    const char* Rule;
    QString Log;
    QString ExpectedLogFile;  // empty: no log anywhere
  } rows[] = {
      {"bare name goes to the executable's folder", bare,
       QString::fromStdU16String(platform::ExecutableFolder()) + bare},
      {"existing folder", Path("run.log"), Path("run.log")},
      {"missing folders are created", Path("a/b/run.log"), Path("a/b/run.log")},
      {"empty text means no log", "", ""},
  };
  const QString source = MakeSourceTree();
  for (const Row& row : rows) {
    auto window = WindowFor(source, Path("dst"), "1", row.Log);
    window->StartBackup();
    ASSERT_NE(window->CopyThread, nullptr) << row.Rule;
    WaitForRunEnd(*window);
    if (!row.ExpectedLogFile.isEmpty()) {
      EXPECT_TRUE(QFile::exists(row.ExpectedLogFile)) << row.Rule;
      if (row.ExpectedLogFile.contains(bare)) QFile::remove(row.ExpectedLogFile);
    }
  }
  EXPECT_TRUE(QFile::exists(Path("dst/Chan1/20240315/093000.wav")));
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Texts().join('|').toStdString();
}

TEST_F(RunControlTest, UncreatableLogFolderStopsTheStart) {
  WriteFile("blocker");
  auto window = WindowFor(MakeSourceTree(), Path("dst"), "1", Path("blocker/logs/run.log"));
  QString captionBehindTheBox;
  bool busyBehindTheBox = false;
  presenter.WhileShown = [&] {
    window->ApplicationEventsIdle();
    captionBehindTheBox = window->BtnStart->text();
    busyBehindTheBox = window->ProgressBar1->maximum() == 0;
  };
  window->BtnStartClick();
  EXPECT_EQ(captionBehindTheBox.toStdString(), "&Start") << "no Stop while the start is refused";
  EXPECT_FALSE(busyBehindTheBox);
  EXPECT_EQ(presenter.Texts(), QStringList{"Cannot create log file path!"});
  EXPECT_EQ(presenter.Messages.front().Kind, Dialogs::MessageKind::Plain);
  EXPECT_EQ(window->CopyThread, nullptr);
  window->UpdateControls();
  EXPECT_EQ(window->BtnStart->text(), "&Start");
  EXPECT_FALSE(QFile::exists(Path("dst"))) << "no run took place";
}

TEST_F(RunControlTest, StopEndsTheRunAndWritesDone) {
  auto window = StartLongRun();
  ASSERT_NE(window->CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text(), "S&top");
  EXPECT_EQ(window->ProgressBar1->maximum(), 0) << "marquee while running";

  window->BtnStartClick();
  EXPECT_EQ(window->CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text(), "&Start");
  EXPECT_TRUE(window->BtnStart->isEnabled());
  EXPECT_EQ(presenter.Debug, QStringList{"Done"});
  window->UpdateControls();
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
}

TEST_F(RunControlTest, ClosingDuringARunStoresTheSettingsThenStopsTheRun) {
  auto window = StartLongRun();
  ASSERT_NE(window->CopyThread, nullptr);
  window->show();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->Closed());
  EXPECT_EQ(window->CopyThread, nullptr);
  EXPECT_TRUE(ReadSettingsFile().contains("\"Maximum Days\"=dword:0000c350"));
}

TEST_F(RunControlTest, OrderCheckRefusesStartAndStopWhileThePanelShows) {
  auto window = WindowFor(MakeSourceTree(), Path("dst"), "1", "");
  window->PnlDateTime->setVisible(true);
  SetPickerDate(*window->DtpStartDate, platform::EncodeDate(2024, 3, 15));
  SetPickerTime(*window->DtpStartTime, platform::EncodeTime(12, 0, 0));
  SetPickerDate(*window->DtpEndDate, platform::EncodeDate(2024, 3, 15));
  SetPickerTime(*window->DtpEndTime, platform::EncodeTime(12, 0, 0));
  window->BtnStartClick();
  EXPECT_EQ(presenter.Beeps, 1);
  EXPECT_EQ(presenter.Texts(), QStringList{"End date/time must be after the start date/time"});
  EXPECT_EQ(window->CopyThread, nullptr);

  // Hidden, the panel's pickers play no part.
  window->PnlDateTime->setVisible(false);
  window->BtnStartClick();
  EXPECT_NE(window->CopyThread, nullptr);
  WaitForRunEnd(*window);
}

}  // namespace

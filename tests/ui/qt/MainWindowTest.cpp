// The Qt window as a view of the logic: what the user does with its widgets
// reaches the logic's handlers, and what the logic shows reaches the widgets.
// The rules themselves are tested in tests/ui against a fake view.

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <ostream>

#include "QtTestSupport.h"
#include "engine/TCopyFiles.h"

namespace {

using ui::qt::TMainWindow;

void Leave(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason) {
  QFocusEvent leave(QEvent::FocusOut, reason);
  QCoreApplication::sendEvent(field, &leave);
  QCoreApplication::processEvents();
}

class MainWindowTest : public QtUiTest {};

TEST_F(MainWindowTest, FolderButtonsBrowseIntoTheirField) {
  auto window = StartedQtWindow();
  presenter.NextFolder = u"/data/rec";
  window->BEdtSourcePath->actions().first()->trigger();
  presenter.NextFolder = u"/backup";
  window->BEdtDestinationPath->actions().first()->trigger();
  ASSERT_EQ(presenter.FolderRequests.size(), 2u);
  EXPECT_FALSE(presenter.FolderRequests[0].NewFolderButton);
  EXPECT_EQ(window->BEdtSourcePath->text(), "/data/rec");
  EXPECT_EQ(window->BEdtDestinationPath->text(), "/backup");
}

TEST_F(MainWindowTest, LeavingTheLogFieldCreatesItsFolderAndTextSetByTheProgramNothing) {
  auto window = StartedQtWindow();
  window->BEdtLogFile->setText(QPath("never/run.log"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QDir(QPath("never")).exists());

  window->BEdtLogFile->clear();
  QTest::keyClicks(window->BEdtLogFile, QPath("logs/run.log"));
  Leave(window->BEdtLogFile);
  EXPECT_TRUE(QDir(QPath("logs")).exists());
}

TEST_F(MainWindowTest, LeavingTheMaximumAgeFieldShowsTheConversionError) {
  auto window = StartedQtWindow();
  window->EdtMaxAge->selectAll();
  QTest::keyClick(window->EdtMaxAge, Qt::Key_Backspace);
  Leave(window->EdtMaxAge);
  ASSERT_EQ(presenter.Texts(), std::vector<std::u16string>{u"'' is not a valid integer value."});
  EXPECT_EQ(presenter.Messages.front().Kind, ui::MessageKind::Error);

  // Opening a menu is not leaving the field.
  Leave(window->EdtMaxAge, Qt::PopupFocusReason);
  EXPECT_EQ(presenter.Messages.size(), 1u);

  QTest::keyClicks(window->EdtMaxAge, "1");
  Leave(window->EdtMaxAge);
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 14)) << "the pickers follow at once";
}

TEST_F(MainWindowTest, MaximumAgeFieldTakesOnlyDigitsFromTheKeyboard) {
  auto window = StartedQtWindow();
  window->EdtMaxAge->clear();
  window->EdtMaxAge->setFocus();
  for (const char* key : {"1", "-", "a", "2"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QCoreApplication::sendEvent(window->EdtMaxAge, &press);
  }
  EXPECT_EQ(window->EdtMaxAge->text(), "12");
  EXPECT_EQ(window->Frm().Text(TControl::EdtMaxAge), u"12");
}

TEST_F(MainWindowTest, CheckBoxAndMenuReachTheLogic) {
  auto window = StartedQtWindow();
  window->ShowDateTimeoption1->trigger();
  EXPECT_FALSE(window->PnlDateTime->isHidden());
  window->CbxUseDateTime->click();
  EXPECT_TRUE(window->Frm().UseDateTime());
  EXPECT_TRUE(window->DtpStartDate->isEnabled());
  EXPECT_FALSE(window->EdtMaxAge->isEnabled());
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->ShowDateTimeoption1->isChecked());

  window->ShowDateTimeoption1->trigger();
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->PnlDateTime->isHidden());
  EXPECT_FALSE(window->ShowDateTimeoption1->isChecked());
  EXPECT_TRUE(window->CbxUseDateTime->isChecked()) << "the box keeps its state";
}

TEST_F(MainWindowTest, ClosingTheDropDownCalendarKeepsTheOrder) {
  auto window = StartedQtWindow();
  window->DtpStartDate->setDate(QDate(2024, 3, 5));
  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  QWidget* popup = window->DtpStartDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpEndDate->date(), QDate(2024, 3, 5));

  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  popup = window->DtpEndDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 1));
}

TEST_F(MainWindowTest, LeavingADatePickerKeepsTheOrder) {
  auto window = StartedQtWindow();
  window->show();
  window->ShowDateTimeoption1->trigger();
  window->CbxUseDateTime->click();  // enables the pickers
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->DtpStartDate->setDate(QDate(2024, 3, 5));
  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  window->DtpStartDate->setFocus(Qt::TabFocusReason);
  window->DtpStartTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpEndDate->date(), QDate(2024, 3, 5));

  window->DtpEndDate->setDate(QDate(2024, 3, 1));
  window->DtpEndDate->setFocus(Qt::TabFocusReason);
  window->DtpEndTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->DtpStartDate->date(), QDate(2024, 3, 1));
}

// Tab leaves a picker, as it leaves any other field; the arrow keys move
// between its parts, each selected whole so that typing replaces it.
struct PickerKeyCase {
  const char* Rule;
  QWidget* (*From)(TMainWindow&);
  int FromPart;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  QWidget* (*FocusAfter)(TMainWindow&);
  int PartAfter;  // -1: not looked at
};

QWidget* StartDate(TMainWindow& window) { return window.DtpStartDate; }
QWidget* StartTime(TMainWindow& window) { return window.DtpStartTime; }
QWidget* EndTime(TMainWindow& window) { return window.DtpEndTime; }
QWidget* SourcePath(TMainWindow& window) { return window.BEdtSourcePath; }

void PrintTo(const PickerKeyCase& row, std::ostream* out) { *out << row.Rule; }

class PickerKeyTest : public QtUiTest, public testing::WithParamInterface<PickerKeyCase> {};

TEST_P(PickerKeyTest, TabLeavesArrowsMoveBetweenParts) {
  const PickerKeyCase& row = GetParam();
  auto window = StartedQtWindow();
  window->show();
  window->Frm().SetDateTimePanelVisible(true);
  window->Frm().SetUseDateTime(true);  // enables the pickers
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* from = static_cast<QDateTimeEdit*>(row.From(*window));
  from->setFocus(Qt::TabFocusReason);
  from->setCurrentSectionIndex(row.FromPart);

  QTest::keyClick(QApplication::focusWidget(), row.Key, row.Modifiers);
  QCoreApplication::processEvents();

  QWidget* expected = row.FocusAfter(*window);
  EXPECT_TRUE(expected->hasFocus()) << row.Rule << ": focus is on "
                                    << QApplication::focusWidget()->metaObject()->className();
  if (row.PartAfter >= 0) {
    auto* picker = static_cast<QDateTimeEdit*>(expected);
    EXPECT_EQ(picker->currentSectionIndex(), row.PartAfter) << row.Rule;
    EXPECT_EQ(picker->findChild<QLineEdit*>()->selectedText(),
              picker->sectionText(picker->sectionAt(row.PartAfter)))
        << row.Rule << ": the part is selected whole";
  }
}

const PickerKeyCase kPickerKeyCases[] = {
    {"Tab leaves the start date from its first part", StartDate, 0, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Tab leaves the start date from its middle part", StartDate, 1, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Shift+Tab goes back from the first part", StartTime, 0, Qt::Key_Tab, Qt::ShiftModifier, StartDate, -1},
    {"Backtab goes back from the last part", StartTime, 2, Qt::Key_Backtab, Qt::NoModifier, StartDate, -1},
    {"Tab leaves the last picker for the first field", EndTime, 2, Qt::Key_Tab, Qt::NoModifier, SourcePath,
     -1},
    {"Right moves to the next part", StartTime, 0, Qt::Key_Right, Qt::NoModifier, StartTime, 1},
    {"Left moves to the part before", StartTime, 2, Qt::Key_Left, Qt::NoModifier, StartTime, 1},
    {"Left stays on the first part", StartDate, 0, Qt::Key_Left, Qt::NoModifier, StartDate, 0},
    {"Right stays on the last part", StartDate, 2, Qt::Key_Right, Qt::NoModifier, StartDate, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, PickerKeyTest, testing::ValuesIn(kPickerKeyCases));

class RunWidgetsTest : public QtUiTest {
 protected:
  std::unique_ptr<TMainWindow> WindowFor(const QString& source, const QString& maxAge) {
    auto window = StartedQtWindow();
    // Typed, as the user fills them in.
    for (const auto& [edit, text] :
         {std::pair{window->BEdtSourcePath, source}, std::pair{window->BEdtDestinationPath, QPath("dst")},
          std::pair{window->EdtMaxAge, maxAge}}) {
      edit->clear();
      QTest::keyClicks(edit, text);
    }
    return window;
  }
};

TEST_F(RunWidgetsTest, StartStopCaptionBarAndStatusFollowTheRun) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "50000");
  window->Frm().ShowStatus(u"left over");
  EXPECT_EQ(window->StatusBar->currentMessage(), "left over");
  window->Frm().UpdateControls();
  EXPECT_TRUE(window->BtnStart->isEnabled());
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);

  window->BtnStart->click();
  window->Frm().UpdateControls();
  ASSERT_NE(window->Frm().CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text(), "S&top");
  EXPECT_EQ(window->ProgressBar1->maximum(), 0) << "marquee while running";

  window->BtnStart->click();
  EXPECT_EQ(window->Frm().CopyThread, nullptr);
  EXPECT_EQ(window->BtnStart->text(), "&Start");
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
  EXPECT_EQ(presenter.Debug, std::vector<std::u16string>{u"Done"});
}

TEST_F(RunWidgetsTest, TheEventLoopRefreshesWhenIdle) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "10");
  window->Frm().ShowStatus(u"left over");
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(window->StatusBar->currentMessage(), "");
  EXPECT_TRUE(window->BtnStart->isEnabled());
}

// An idle window must neither use the processor nor touch a file: after a
// run, the still bar stops redrawing itself, the loop sleeps, and the
// refresh that reads the source folder waits for the user's next input.
TEST_F(RunWidgetsTest, AfterARunTheIdleWindowSleepsUntilInput) {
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
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "50000");
  window->Frm().StartBackup();
  window->Frm().UpdateControls();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  runLoop(100);  // the busy bar animates
  ASSERT_NE(window->Frm().CopyThread, nullptr);
  window->Frm().BtnStartClick();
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

TEST_F(RunWidgetsTest, ClosingTheWindowStoresTheSettings) {
  auto window = WindowFor(QString::fromStdU16String(MakeSourceTree()), "7");
  window->show();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->Frm().Closed());
  EXPECT_EQ(StoredInteger(u"Maximum Days"), 7);
}

}  // namespace

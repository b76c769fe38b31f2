#include <QAbstractAnimation>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimeEdit>

#include <chrono>
#include <memory>

#include "engine/TCopyFiles.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace {

const QString StartCaption = QStringLiteral("&Start");
const QString StopCaption = QStringLiteral("S&top");

// The window's waits poll for the end of a run at a slow pace, but the worker
// hands a call to this thread for every file: sleeping through them would
// stall the run for the whole interval each time. So the wait runs them as
// they come.
void SleepServingCalls(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    platform::CheckSynchronize(
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
  }
}

// A style animates a busy bar through an animation object it parents to the
// bar, and some stop it only while drawing a bar that shows progress: a bar
// set back to 0 of 100 would go on redrawing itself for ever. Without its
// animation the style starts a new one when the bar is busy again.
void StopBusyAnimation(QProgressBar& bar) {
  const QList<QAbstractAnimation*> animations =
      bar.findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
  qDeleteAll(animations);
}

}  // namespace

void TFrmMain::UpdateControls() {
  BtnStart->setEnabled(StartAllowed());
  ServePendingMessages();
  ShowRunState();
  ServePendingMessages();
}

bool TFrmMain::StartAllowed() const {
  const QString source = BEdtSourcePath->text();
  return source != BEdtDestinationPath->text() && platform::DirectoryExists(source.toStdU16String());
}

void TFrmMain::ShowRunState() {
  if (CopyThread != nullptr) {
    BtnStart->setText(StopCaption);
    // Setting the range again would restart the animation.
    if (ProgressBar1->minimum() != 0 || ProgressBar1->maximum() != 0) ProgressBar1->setRange(0, 0);
  } else {
    BtnStart->setText(StartCaption);
    if (ProgressBar1->minimum() != 0 || ProgressBar1->maximum() != 100) {
      ProgressBar1->setRange(0, 100);
      StopBusyAnimation(*ProgressBar1);
    }
    ProgressBar1->setValue(0);
    if (!StatusBar->currentMessage().isEmpty()) StatusBar->clearMessage();
  }
  ShowDateTimeoption1->setChecked(!PnlDateTime->isHidden());
}

void TFrmMain::RefreshIfDue() {
  if (!idleRefreshDue_) return;
  idleRefreshDue_ = false;
  ApplicationEventsIdle();
}

void TFrmMain::ApplicationEventsIdle() {
  // The loop is about to wait, so nothing is pending: the refresh has no
  // messages to serve here. Serving them from this hook would also swallow
  // the wake-up of a quit request made meanwhile, and the loop would then
  // sleep instead of ending.
  BtnStart->setEnabled(StartAllowed());
  ShowRunState();
}

void TFrmMain::StartBackup() {
  // The window takes the job as its run only once it starts, so a click
  // served while it is being set up must not set up a second one.
  if (starting_) return;
  starting_ = true;
  const auto setUpEnds = qScopeGuard([this] { starting_ = false; });

  UpdateDateTimeWindow();

  TCopyFilesHost host;
  host.ShowStatus = [this](const std::u16string& text) {
    StatusBar->showMessage(QString::fromStdU16String(text));
  };
  host.Terminated = [this](TCopyFilesThread&) {
    CopyThread = nullptr;
    RequestIdleRefresh();
  };
  const TBackupRange range{StartDateText, EndDateText, StartTimeText, EndTimeText, PickerDate(*DtpStartDate)};
  auto job = std::make_unique<TCopyFilesThread>(true, range, std::move(host));
  job->SourcePath = BEdtSourcePath->text().toStdU16String();
  job->DestinationPath = BEdtDestinationPath->text().toStdU16String();
  ServePendingMessages();

  const std::u16string logFile = BEdtLogFile->text().toStdU16String();
  const std::u16string logFolder = platform::ExtractFolderPart(logFile);
  if (logFile.empty()) {
    job->LogFileName.clear();
  } else if (logFolder.empty()) {
    job->LogFileName = platform::ExecutableFolder() + logFile;
  } else if (platform::DirectoryExists(logFolder) || platform::ForceDirectories(logFolder)) {
    job->LogFileName = logFile;
  } else {
    // The window still shows Start and a still bar: the job is not the
    // window's run until it starts, and it never does.
    Dialogs::ShowMessage(QStringLiteral("Cannot create log file path!"));
    return;
  }

  CopyThread = job.get();
  RequestIdleRefresh();
  // From its start the job frees itself after its end-of-run call.
  job.release()->Start();
  ServePendingMessages();
}

void TFrmMain::BtnStartClick() {
  if (!PnlDateTime->isHidden()) {
    const platform::TDateTime start = PickerDate(*DtpStartDate) + PickerTime(*DtpStartTime);
    const platform::TDateTime end = PickerDate(*DtpEndDate) + PickerTime(*DtpEndTime);
    if (end <= start) {
      Dialogs::Beep();
      Dialogs::ShowMessage(QStringLiteral("End date/time must be after the start date/time"));
      DtpEndDate->setFocus();
      return;
    }
  }

  if (BtnStart->text() == StartCaption && CopyThread == nullptr) {
    StartBackup();
  } else {
    BtnStart->setEnabled(false);
    ServePendingMessages();
    if (CopyThread != nullptr) CopyThread->CancelRequested = true;
    while (CopyThread != nullptr) {
      SleepServingCalls(100);
      UpdateControls();
    }
    BtnStart->setEnabled(true);
    Dialogs::DebugOutput(QStringLiteral("Done"));
  }

  if (Unattended) {
    SleepServingCalls(1000);
    while (CopyThread != nullptr) {
      SleepServingCalls(50);
      UpdateControls();
      ServePendingMessages();
    }
    close();
  }
}

void TFrmMain::WaitForRunEnd() {
  while (CopyThread != nullptr) {
    QCoreApplication::processEvents();
    platform::CheckSynchronize(20);
  }
}

void TFrmMain::FormCloseQuery(bool& canClose) {
  SaveSettings();
  if (CopyThread != nullptr) {
    CopyThread->CancelRequested = true;
    WaitForRunEnd();
  }
  canClose = true;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) {
    closed_ = true;
    event->accept();
  } else {
    event->ignore();
  }
}

void TFrmMain::Exit1Click() { close(); }

void TFrmMain::EdtMaxAgeExit() { UpdateDateTimeWindow(); }

#include <memory>
#include <optional>
#include <utility>

#include "cli/Command.h"
#include "cli/Run.h"
#include "engine/TCopyFiles.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/ProcessPriority.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/RunOutcome.h"

namespace ui {

using engine::TBackupRange;
using engine::TBackupRequest;
using engine::TBackupResult;
using engine::TCopyFilesThread;

namespace {

// Start's caption while a run goes on; its own is the form's.
constexpr std::u16string_view kStopCaption = u"S&top";

}  // namespace

void TFrmMain::UpdateControls() {
  view_.SetEnabled(TControl::BtnStart, StartAllowed());
  view_.ServePendingMessages();
  ShowRunState();
  view_.ServePendingMessages();
}

bool TFrmMain::StartAllowed() const {
  // A blank destination is no folder: a run would back up into the current
  // drive's root or the file system's.
  return sourcePath_ != destinationPath_ && !cli::IsBlank(sourcePath_) && !cli::IsBlank(destinationPath_) &&
         platform::DirectoryExists(sourcePath_);
}

void TFrmMain::ShowRunState() {
  const bool running = CopyThread != nullptr;
  if (startShowsStop_ != running) {
    startShowsStop_ = running;
    view_.SetText(TControl::BtnStart,
                  std::u16string(running ? kStopCaption : ui::form::Design(TControl::BtnStart).Text));
  }
  if (busy_ != running) {
    busy_ = running;
    view_.SetBusy(running);
  }
  StatusTimerTick();
  if (!running) ShowStatus(outcome_);
  if (menuTicked_ != panelVisible_) {
    menuTicked_ = panelVisible_;
    view_.SetChecked(TControl::ShowDateTimeoption1, panelVisible_);
  }
}

void TFrmMain::ShowStatus(const std::u16string& text) {
  if (text == statusText_) return;
  statusText_ = text;
  view_.SetStatusText(statusText_);
}

void TFrmMain::StatusTimerTick() {
  std::u16string text;
  if (CopyThread != nullptr && CopyThread->TakeStatus(text)) ShowStatus(text);
}

void TFrmMain::ReleaseEndedRun() {
  if (CopyThread == nullptr) copyThread_.reset();
}

void TFrmMain::RefreshIfDue() {
  ReleaseEndedRun();
  if (!idleRefreshDue_) return;
  idleRefreshDue_ = false;
  ApplicationEventsIdle();
}

void TFrmMain::ApplicationEventsIdle() {
  // The loop is about to wait, so nothing is pending: the refresh has no
  // messages to serve here. Serving them from this hook would also swallow
  // the wake-up of a quit request made meanwhile, and the loop would then
  // sleep instead of ending.
  view_.SetEnabled(TControl::BtnStart, StartAllowed());
  ShowRunState();
}

void TFrmMain::StartBackup() {
  // The window takes the job as its run only once it starts, so a click
  // served while it is being set up must not set up a second one.
  if (starting_) return;
  starting_ = true;
  struct TSetUpEnds {
    bool& Starting;
    ~TSetUpEnds() { Starting = false; }
  } setUpEnds{starting_};

  UpdateDateTimeWindow();
  // The last run's outcome goes as this one starts, not at its first status.
  outcome_.clear();
  ShowStatus(outcome_);

  ReleaseEndedRun();
  TBackupRequest request;
  request.Range = TBackupRange{StartDateText, EndDateText, StartTimeText, EndTimeText, startDate_};
  request.Limits = RunLimits();
  request.SourcePath = sourcePath_;
  request.DestinationPath = destinationPath_;
  request.CatchUp = CatchUpTicked();
  request.NoCreate = NoCreateTicked();
  request.Verify = VerifyTicked();
  request.Preview = Preview || previewNext_;
  // Full paths, as the log then names them.
  request.ReportFileName = platform::ExpandFileName(ReportFile);
  request.MetricsFileName = platform::ExpandFileName(MetricsFile);
  // A window started in the background runs its backups so, its large
  // copies paced.
  request.Pacing = platform::InBackgroundMode() ? engine::TPacing::kBackground : engine::TPacing::kFull;
  view_.ServePendingMessages();

  const std::optional<std::u16string> logFile = cli::LogFileName(logFile_);
  if (!logFile) {
    // The window still shows Start and a still bar: the job is not the
    // window's run until it starts, and it never does.
    ui::ShowMessage(u"Cannot create log file path!");
    verdict_ = 2;
    return;
  }
  request.LogFileName = *logFile;

  TCopyFilesThread::THandlers handlers;
  handlers.Terminated = [this](const TBackupResult& result) {
    StatusTimerTick();  // the run's last text, before the window learns of its end
    NoteVerdict(result);
    // A run that could not write its report leaves the last one written,
    // whole (a report is replaced in one step), to be opened.
    if (!result.ReportWritten.empty()) {
      lastReport_ = result.ReportWritten;
      view_.SetEnabled(TControl::OpenReport1, true);
    }
    CopyThread = nullptr;
    view_.SetStatusTimer(false);
    RequestIdleRefresh();
  };
  copyThread_ = std::make_unique<TCopyFilesThread>(std::move(request), std::move(handlers));
  CopyThread = copyThread_.get();
  view_.SetStatusTimer(true);
  RequestIdleRefresh();
  CopyThread->Start();
  view_.ServePendingMessages();
}

void TFrmMain::NoteVerdict(const TBackupResult& result) {
  outcome_ = OutcomeText(OutcomeOf(result));
  verdict_ = cli::VerdictOf(result).Status;
}

void TFrmMain::BtnStartClick() {
  if (panelVisible_) {
    if (endDate_ + endTime_ <= startDate_ + startTime_) {
      ui::Beep();
      ui::ShowMessage(u"End date/time must be after the start date/time");
      view_.SetFocus(TControl::DtpEndDate);
      return;
    }
  }

  if (!startShowsStop_ && CopyThread == nullptr) {
    StartBackup();
  } else {
    view_.SetEnabled(TControl::BtnStart, false);
    view_.ServePendingMessages();
    if (CopyThread != nullptr) CopyThread->RequestStop();
    while (CopyThread != nullptr) {
      view_.Sleep(100);
      UpdateControls();
    }
    view_.SetEnabled(TControl::BtnStart, true);
    ui::DebugOutput(u"Done");
  }
}

void TFrmMain::EnterPressed() {
  if (CopyThread == nullptr && StartAllowed()) BtnStartClick();
}

void TFrmMain::WaitForRunEnd() {
  while (CopyThread != nullptr) {
    view_.ServePendingMessages();
    platform::CheckSynchronize(20);
  }
}

void TFrmMain::FormCloseQuery(bool& canClose) {
  SaveSettings();
  if (CopyThread != nullptr) {
    CopyThread->RequestStop();
    WaitForRunEnd();
  }
  canClose = true;
}

bool TFrmMain::CloseQuery() {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (canClose) closed_ = true;
  return canClose;
}

void TFrmMain::Close() { view_.Close(); }

void TFrmMain::Exit1Click() { Close(); }

void TFrmMain::Toggle(std::optional<bool>& tick, TControl item) {
  tick = !tick.value_or(false);
  view_.SetChecked(item, *tick);
}

void TFrmMain::CatchUp1Click() { Toggle(catchUpTicked_, TControl::CatchUp1); }

void TFrmMain::NoCreate1Click() { Toggle(noCreateTicked_, TControl::NoCreate1); }

void TFrmMain::Verify1Click() { Toggle(verifyTicked_, TControl::Verify1); }

void TFrmMain::OpenReport1Click() {
  if (lastReport_.empty()) {
    ui::Beep();
    return;
  }
  // Deleted or moved since: the browser would show an error page of its own,
  // or nothing at all.
  if (!platform::FileExists(lastReport_)) {
    ui::ShowMessage(u"The last report is no longer there: " + lastReport_);
    return;
  }
  const std::u16string problem = ui::OpenDocument(lastReport_);
  if (!problem.empty()) ui::ShowMessage(u"Cannot open the report " + lastReport_ + u": " + problem);
}

void TFrmMain::Preview1Click() {
  if (CopyThread != nullptr || !StartAllowed()) {
    ui::Beep();
    return;
  }
  previewNext_ = true;
  StartBackup();
  previewNext_ = false;
}

void TFrmMain::EdtMaxAgeExit() { UpdateDateTimeWindow(); }

}  // namespace ui

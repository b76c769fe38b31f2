#include <memory>
#include <utility>

#include "engine/TCopyFiles.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/RunOutcome.h"

namespace ui {

using engine::TBackupRange;
using engine::TCopyFilesHost;
using engine::TCopyFilesThread;
using engine::TRunOutcome;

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
  return sourcePath_ != destinationPath_ && platform::DirectoryExists(sourcePath_);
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
  if (CopyThread != nullptr) CopyThread->ShowStatus();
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

  TCopyFilesHost host;
  host.ShowStatus = [this](const std::u16string& text) { ShowStatus(text); };
  host.Terminated = [this](TCopyFilesThread& job) {
    NoteVerdict(job);
    CopyThread = nullptr;
    view_.SetStatusTimer(false);
    RequestIdleRefresh();
  };
  const TBackupRange range{StartDateText, EndDateText, StartTimeText, EndTimeText, startDate_};
  auto job = std::make_unique<TCopyFilesThread>(true, range, std::move(host), RunLimits());
  job->SourcePath = sourcePath_;
  job->DestinationPath = destinationPath_;
  job->CatchUp = CatchUpTicked();
  job->Preview = Preview || previewNext_;
  job->ReportFileName = ReportFile;
  job->MetricsFileName = MetricsFile;
  view_.ServePendingMessages();

  const std::u16string logFolder = platform::ExtractFolderPart(logFile_);
  if (logFile_.empty()) {
    job->LogFileName.clear();
  } else if (logFolder.empty()) {
    job->LogFileName = platform::ExecutableFolder() + logFile_;
  } else if (platform::DirectoryExists(logFolder) || platform::ForceDirectories(logFolder)) {
    job->LogFileName = logFile_;
  } else {
    // The window still shows Start and a still bar: the job is not the
    // window's run until it starts, and it never does.
    ui::ShowMessage(u"Cannot create log file path!");
    SetVerdict(2, u"not run: cannot create the log file's folder " + platform::ExtractFolderPart(logFile_));
    return;
  }

  CopyThread = job.get();
  view_.SetStatusTimer(true);
  RequestIdleRefresh();
  // From its start the job frees itself after its end-of-run call.
  job.release()->Start();
  view_.ServePendingMessages();
}

void TFrmMain::NoteVerdict(const TCopyFilesThread& job) {
  outcome_ = OutcomeText(OutcomeOf(job));
  const TRunOutcome outcome = job.Outcome();
  if (outcome == TRunOutcome::kNotRun) {
    SetVerdict(2, u"not run: " + job.NotRunReason);
    return;
  }
  std::u16string counts =
      platform::IntToStr(job.FilesCopied) + (job.Preview ? u" would be copied, " : u" copied, ") +
      platform::IntToStr(job.FilesSkipped) + u" skipped, " + platform::IntToStr(job.FileErrors) +
      u" file errors, " + platform::IntToStr(job.DirErrors) + u" folder errors";
  if (job.OutputErrors > 0) counts += u", the report or metrics not written";
  switch (outcome) {
    case TRunOutcome::kCancelled: SetVerdict(3, u"stopped: " + counts); break;
    case TRunOutcome::kCompletedWithErrors: SetVerdict(1, u"completed with errors: " + counts); break;
    default: SetVerdict(0, u"completed: " + counts); break;
  }
}

void TFrmMain::SetVerdict(int verdict, const std::u16string&) { verdict_ = verdict; }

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
    if (CopyThread != nullptr) CopyThread->CancelRequested = true;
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
    CopyThread->CancelRequested = true;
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

void TFrmMain::CatchUp1Click() {
  catchUpTicked_ = !CatchUpTicked();
  view_.SetChecked(TControl::CatchUp1, *catchUpTicked_);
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

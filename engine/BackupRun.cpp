// The run's life: the call, the lock on the destination, the log header and
// summary, and the result.

#include "engine/BackupRun.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/FlushBehind.h"
#include "engine/LookAhead.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

namespace {

const std::u16string kHyphens(59, u'-');

std::u16string Stamp(platform::TDateTime value) {
  return platform::FormatDateTime(u"mm/dd/yy hh:nn:ss ", value);
}

}  // namespace

TBackupResult RunBackup(const TBackupRequest& request, TBackupObserver& observer, std::stop_token stop) {
  return TBackupRun(request, observer, std::move(stop)).Run();
}

TBackupResult RefuseBackup(const TBackupRequest& request, const std::u16string& reason,
                           TBackupObserver& observer) {
  return TBackupRun(request, observer, std::stop_token()).Refuse(reason);
}

TBackupRun::TBackupRun(const TBackupRequest& request, TBackupObserver& observer, std::stop_token stop)
    : request_(request),
      observer_(observer),
      stop_(stop),
      log_(request.LogFileName, std::move(stop)),
      startDateText_(request.Range.StartDateText),
      endDateText_(request.Range.EndDateText),
      startTimeText_(request.Range.StartTimeText),
      endTimeText_(request.Range.EndTimeText),
      startDate_(platform::DateOf(request.Range.StartDate)),
      lookAheadPace_(std::make_unique<TLookAheadPace>()),
      lookAheadCrew_(std::make_unique<TLookAheadCrew>()),
      flushBehind_(std::make_unique<TFlushBehind>()) {
  destFolders_.SetSorted(true);
  destFolders_.SetCaseSensitive(platform::PathsAreCaseSensitive());
}

TBackupRun::~TBackupRun() = default;

TBackupRun::TLockOutcome TBackupRun::LockDestination(platform::TFolderLock& lock) {
  const std::u16string& destination = request_.DestinationPath;
  if (lock.TryLock(destination) != platform::TFolderLock::Result::kBusy) return TLockOutcome::kGoOn;
  // The steady clock: a wait must neither end early nor last for ever when
  // local time is put forward or back meanwhile.
  const auto giveUpAt = platform::SteadyNow() + platform::DaysOf(request_.Limits.LockWait);
  statusText_ = u"Waiting for another backup into " + LogName(destination);
  PostStatus();
  observer_.Notice(statusText_, TNoticeKind::kInformation);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Cancelled()) return TLockOutcome::kStopped;
    if (lock.TryLock(destination) != platform::TFolderLock::Result::kBusy) return TLockOutcome::kGoOn;
    if (platform::SteadyNow() >= giveUpAt) return TLockOutcome::kGaveUp;
  }
}

TBackupResult TBackupRun::Run() {
  // A run that cannot start still replaces the previous log, so that
  // nobody reads last night's success as tonight's.
  if (!platform::DirectoryExists(request_.SourcePath)) {
    NotRun(u"Source folder not found: " + LogName(request_.SourcePath));
    return Result();
  }
  if (request_.NoCreate && !platform::DirectoryExists(request_.DestinationPath)) {
    NotRun(u"Destination folder not found: " + LogName(request_.DestinationPath));
    return Result();
  }
  // Before the old log goes: a run waiting here may share it with the one it
  // waits for.
  platform::TFolderLock destinationLock;
  switch (LockDestination(destinationLock)) {
    case TLockOutcome::kGoOn: break;
    case TLockOutcome::kStopped: return Result();
    case TLockOutcome::kGaveUp:
      NotRun(u"Gave up waiting for another backup into " + LogName(request_.DestinationPath) + u" after " +
             platform::IntToStr(static_cast<std::int32_t>(request_.Limits.LockWait.count())) + u" minutes");
      return Result();
  }

  sourceRoot_ = platform::IncludeTrailingPathDelimiter(request_.SourcePath);
  destRoot_ = platform::IncludeTrailingPathDelimiter(request_.DestinationPath);
  runDay_ = platform::Date();
  std::vector<std::u16string> catchUpLines;
  if (request_.CatchUp) catchUpLines = StartCatchUp();
  const platform::TDateTime started = WriteHeader();
  // A run that could not lock goes on (a file system without locks must not
  // stop the nightly backup), but never unseen: runs overlapping it would
  // race its copies.
  if (!destinationLock.Problem().empty()) {
    const std::u16string line = u"running without the lock: " + LogName(destinationLock.Problem());
    log_.Write(line, TLogLine::kTimed);
    observer_.Notice(line, TNoticeKind::kFailure);
  }
  if (request_.Preview)
    log_.Write(u"Preview: nothing is copied, made or changed in the destination", TLogLine::kTimed);
  for (const std::u16string& line : catchUpLines) log_.Write(line, TLogLine::kTimed);
  CheckDayFolders(request_.SourcePath);
  lookAheadCrew_.reset();  // no thread idles on after the walk
  // The summary says the run is over: its copies are on the disk by then.
  flushBehind_->Wait();
  if (request_.Preview) {
    log_.Write(u"Preview: " + platform::IntToStr(filesCopied_) + u" files, " +
                   platform::IntToStr(bytesCopied_) + u" bytes would be copied",
               TLogLine::kTimed);
  }
  if (request_.CatchUp) {
    const std::u16string line = FinishCatchUp();
    // After the line that says the run was cancelled, as the summary is.
    if (Cancelled() && !log_.CancelLogged()) log_.Write(u"");
    if (!line.empty()) log_.Write(line, TLogLine::kTimed);
  }
  WriteSummary(started);
  return Result();
}

TBackupResult TBackupRun::Refuse(const std::u16string& reason) {
  NotRun(reason);
  return Result();
}

void TBackupRun::NotRun(const std::u16string& reason) {
  notRunReason_ = reason;
  const platform::TDateTime started = WriteHeader();
  log_.Write(reason, TLogLine::kTimed);
  WriteSummary(started);
  observer_.Notice(reason, TNoticeKind::kFailure);
}

TRunOutcome TBackupRun::Outcome() const {
  if (!notRunReason_.empty()) return TRunOutcome::kNotRun;
  if (Cancelled()) return TRunOutcome::kCancelled;
  if (fileErrors_ > 0 || dirErrors_ > 0 || outputErrors_ > 0) return TRunOutcome::kCompletedWithErrors;
  return TRunOutcome::kCompleted;
}

TBackupResult TBackupRun::Result() const {
  TBackupResult result;
  result.Outcome = Outcome();
  result.NotRunReason = notRunReason_;
  result.Preview = request_.Preview;
  result.Logged = !request_.LogFileName.empty() && !log_.Failed();
  result.LogFailed = log_.Failed();
  result.Directories = destFolders_.Count();
  result.FilesCopied = filesCopied_;
  result.FilesSkipped = filesSkipped_;
  result.FileErrors = fileErrors_;
  result.DirErrors = dirErrors_;
  result.OutputErrors = outputErrors_;
  result.BytesCopied = bytesCopied_;
  result.SourceFiles = sourceFiles_;
  result.SourceBytes = sourceBytes_;
  result.FilesVerified = verify_.Verified;
  result.FilesDiffered = verify_.Differed;
  result.FilesCorrupt = verify_.Corrupt;
  result.FilesMissing = verify_.Missing;
  result.StartedAt = startedAt_;
  result.CompletedAt = completedAt_;
  return result;
}

platform::TDateTime TBackupRun::WriteHeader() {
  const std::u16string& logFile = request_.LogFileName;
  log_.Begin();
  // A pipe or a device at the log's name is no old log: it stays, and the
  // log's open refuses it. Deleting it would take /dev/null from a root
  // run given /Log:/dev/null.
  if (platform::FileExists(logFile) && !platform::IsSpecialFile(logFile)) platform::DeleteFile(logFile);

  startedAt_ = platform::Now();
  const platform::TDateTime started = platform::SteadyNow();
  log_.Write(u"Source:      " + LogName(request_.SourcePath));
  log_.Write(u"Destination: " + LogName(request_.DestinationPath));
  log_.Write(u"Start Date:  " + startDateText_);
  log_.Write(u"Start Time:  " + startTimeText_);
  log_.Write(u"End Date:    " + endDateText_);
  log_.Write(u"End Time:    " + endTimeText_);
  log_.Write(u"Log File:    " + LogName(logFile));
  log_.Write(u"");
  log_.Write(u"Started:     " + Stamp(startedAt_));
  log_.Write(u"");
  log_.Write(kHyphens);
  log_.Write(u"");
  return started;
}

void TBackupRun::WriteSummary(platform::TDateTime started) {
  completedAt_ = platform::Now();
  // The header has gone to the file by now, or found that it cannot: a
  // night whose log is missing must not pass for one that went well.
  if (log_.Failed()) {
    ++outputErrors_;
    observer_.Notice(
        u"Log: cannot write " + LogName(request_.LogFileName) + u" (" + log_.Failure()->Text() + u")",
        TNoticeKind::kFailure);
  }
  // The real duration: local time may have been put back meanwhile.
  const platform::TDateTime elapsed = platform::SteadyNow() - started;
  WriteRunOutputs(elapsed * platform::kSecondsPerDay);
  log_.Write(u"");
  log_.Write(kHyphens);
  log_.Write(u"");
  log_.Write(u"\nCompleted:     " + Stamp(completedAt_));
  log_.Write(u"Directories:   " + platform::IntToStr(destFolders_.Count()));
  log_.Write(u"Files Copied:  " + platform::IntToStr(filesCopied_));
  log_.Write(u"Files Skipped: " + platform::IntToStr(filesSkipped_));
  log_.Write(u"Dir. Errors:   " + platform::IntToStr(dirErrors_));
  log_.Write(u"File Errors:   " + platform::IntToStr(fileErrors_));
  if (request_.Verify) {
    log_.Write(u"Verified:      " + platform::IntToStr(verify_.Verified) + u", differed and copied again: " +
               platform::IntToStr(verify_.Differed) + u", corrupt: " + platform::IntToStr(verify_.Corrupt) +
               u", missing: " + platform::IntToStr(verify_.Missing));
  }
  log_.Write(u"Elapsed time:  " + platform::FormatDateTime(u"hh:nn:ss", elapsed), TLogLine::kFlush);
}

}  // namespace engine

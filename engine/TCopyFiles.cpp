// The job's life: construction, the run with its log header and summary, and
// the destructor's last flush.

#include "engine/TCopyFiles.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/FlushBehind.h"
#include "engine/LookAhead.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace engine {

namespace {

const std::u16string kHyphens(59, u'-');

std::u16string Stamp(platform::TDateTime value) {
  return platform::FormatDateTime(u"mm/dd/yy hh:nn:ss ", value);
}

}  // namespace

TCopyFilesThread::TCopyFilesThread(bool createSuspended, const TBackupRange& range, TCopyFilesHost host,
                                   TRunLimits limits)
    : platform::TThread(createSuspended),
      host_(std::move(host)),
      limits_(limits),
      lookAheadPace_(std::make_unique<TLookAheadPace>()),
      lookAheadCrew_(std::make_unique<TLookAheadCrew>()),
      flushBehind_(std::make_unique<TFlushBehind>()) {
  FreeOnTerminate = true;
  DestFolders.SetSorted(true);
  DestFolders.SetCaseSensitive(platform::PathsAreCaseSensitive());
  OnTerminate = [this](platform::TThread*) {
    ShowStatus();  // the run's last text, before the window learns of its end
    CopyThreadTerminate();
  };
  StartDateText = range.StartDateText;
  EndDateText = range.EndDateText;
  StartTimeText = range.StartTimeText;
  EndTimeText = range.EndTimeText;
  StartDate = platform::DateOf(range.StartDate);
}

TCopyFilesThread::TLockOutcome TCopyFilesThread::LockDestination(platform::TFolderLock& lock) {
  if (lock.TryLock(DestinationPath) != platform::TFolderLock::Result::kBusy) return TLockOutcome::kGoOn;
  // The steady clock: a wait must neither end early nor last for ever when
  // local time is put forward or back meanwhile.
  const platform::TDateTime giveUpAt = platform::SteadyNow() + limits_.LockWaitMinutes / (24.0 * 60.0);
  StatusText = u"Waiting for another backup into " + LogName(DestinationPath);
  PostStatus();
  ShowNotice(StatusText, false);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (CancelRequested.load()) return TLockOutcome::kStopped;
    if (lock.TryLock(DestinationPath) != platform::TFolderLock::Result::kBusy) return TLockOutcome::kGoOn;
    if (platform::SteadyNow() >= giveUpAt) return TLockOutcome::kGaveUp;
  }
}

TCopyFilesThread::~TCopyFilesThread() {
  // Only a body that ended abnormally leaves lines behind.
  if (!LogBuffer.empty()) WriteLog(u"", false, true);
}

void TCopyFilesThread::ShowNotice(const std::u16string& text, bool failure) {
  if (host_.Notice) host_.Notice(text, failure);
}

void TCopyFilesThread::Execute() {
  CancelLogged = false;
  // A run that cannot start still replaces the previous log, so that
  // nobody reads last night's success as tonight's.
  if (!platform::DirectoryExists(SourcePath)) {
    NotRun(u"Source folder not found: " + LogName(SourcePath));
    return;
  }
  // Before the old log goes: a run waiting here may share it with the one it
  // waits for.
  platform::TFolderLock destinationLock;
  switch (LockDestination(destinationLock)) {
    case TLockOutcome::kGoOn: break;
    case TLockOutcome::kStopped: return;
    case TLockOutcome::kGaveUp:
      NotRun(u"Gave up waiting for another backup into " + LogName(DestinationPath) + u" after " +
             platform::IntToStr(limits_.LockWaitMinutes) + u" minutes");
      return;
  }

  FilesCopied = 0;
  FilesSkipped = 0;
  FileErrors = 0;
  DirErrors = 0;
  BytesCopied = 0;
  SourceFiles = 0;
  SourceBytes = 0;
  OutputErrors = 0;
  record_ = TRunRecord();
  SourceRoot = platform::IncludeTrailingPathDelimiter(SourcePath);
  DestRoot = platform::IncludeTrailingPathDelimiter(DestinationPath);
  runDay_ = platform::Date();
  std::vector<std::u16string> catchUpLines;
  if (CatchUp) catchUpLines = StartCatchUp();
  const platform::TDateTime started = WriteHeader();
  // A run that could not lock goes on (a file system without locks must not
  // stop the nightly backup), but never unseen: runs overlapping it would
  // race its copies.
  if (!destinationLock.Problem().empty()) {
    const std::u16string line = u"running without the lock: " + LogName(destinationLock.Problem());
    WriteLog(line, true, false);
    ShowNotice(line, true);
  }
  if (Preview) WriteLog(u"Preview: nothing is copied, made or changed in the destination", true, false);
  for (const std::u16string& line : catchUpLines) WriteLog(line, true, false);
  CheckDayFolders(SourcePath);
  lookAheadCrew_.reset();  // no thread idles on after the walk
  // The summary says the run is over: its copies are on the disk by then.
  flushBehind_->Wait();
  if (Preview) {
    WriteLog(u"Preview: " + platform::IntToStr(FilesCopied) + u" files, " + platform::IntToStr(BytesCopied) +
                 u" bytes would be copied",
             true, false);
  }
  if (CatchUp) {
    const std::u16string line = FinishCatchUp();
    // After the line that says the run was cancelled, as the summary is.
    if (CancelRequested.load() && !CancelLogged) WriteLog(u"", false, false);
    if (!line.empty()) WriteLog(line, true, false);
  }
  WriteSummary(started);
}

void TCopyFilesThread::NotRun(const std::u16string& reason) {
  NotRunReason = reason;
  const platform::TDateTime started = WriteHeader();
  WriteLog(reason, true, false);
  WriteSummary(started);
  ShowNotice(reason, true);
}

platform::TDateTime TCopyFilesThread::WriteHeader() {
  LogEnabled = !LogFileName.empty();
  // A pipe or a device at the log's name is no old log: it stays, and the
  // log's open refuses it. Deleting it would take /dev/null from a root
  // run given /Log:/dev/null.
  if (platform::FileExists(LogFileName) && !platform::IsSpecialFile(LogFileName))
    platform::DeleteFile(LogFileName);

  StartedAt = platform::Now();
  const platform::TDateTime started = platform::SteadyNow();
  WriteLog(u"Source:      " + LogName(SourcePath), false, false);
  WriteLog(u"Destination: " + LogName(DestinationPath), false, false);
  WriteLog(u"Start Date:  " + StartDateText, false, false);
  WriteLog(u"Start Time:  " + StartTimeText, false, false);
  WriteLog(u"End Date:    " + EndDateText, false, false);
  WriteLog(u"End Time:    " + EndTimeText, false, false);
  WriteLog(u"Log File:    " + LogName(LogFileName), false, false);
  WriteLog(u"", false, false);
  WriteLog(u"Started:     " + Stamp(StartedAt), false, false);
  WriteLog(u"", false, false);
  WriteLog(kHyphens, false, false);
  WriteLog(u"", false, false);
  return started;
}

void TCopyFilesThread::WriteSummary(platform::TDateTime started) {
  CompletedAt = platform::Now();
  // The real duration: local time may have been put back meanwhile.
  const platform::TDateTime elapsed = platform::SteadyNow() - started;
  WriteRunOutputs(elapsed * platform::kSecondsPerDay);
  WriteLog(u"", false, false);
  WriteLog(kHyphens, false, false);
  WriteLog(u"", false, false);
  WriteLog(u"\nCompleted:     " + Stamp(CompletedAt), false, false);
  WriteLog(u"Directories:   " + platform::IntToStr(DestFolders.Count()), false, false);
  WriteLog(u"Files Copied:  " + platform::IntToStr(FilesCopied), false, false);
  WriteLog(u"Files Skipped: " + platform::IntToStr(FilesSkipped), false, false);
  WriteLog(u"Dir. Errors:   " + platform::IntToStr(DirErrors), false, false);
  WriteLog(u"File Errors:   " + platform::IntToStr(FileErrors), false, false);
  WriteLog(u"Elapsed time:  " + platform::FormatDateTime(u"hh:nn:ss", elapsed), false, true);
}

}  // namespace engine

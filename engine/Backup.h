#pragma once
// A backup is a call: a request in, a result out. RunBackup runs one backup
// to its end on the caller's thread (its look-ahead and flush threads live
// inside it), tells an observer what a person may want to follow while it
// runs, and stops early when the stop token asks it to. The window, the
// command line and the tests are its clients alike.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "platform/DateTime.h"
#include "platform/FileSystem.h"

namespace engine {

// The range of a run: the days of its day folders and the times that narrow
// its first and last day.
struct TBackupRange {
  std::u16string StartDateText;       // "yyyymmdd"
  std::u16string EndDateText;         // "yyyymmdd"
  std::u16string StartTimeText;       // "hhmmss", narrows the first day
  std::u16string EndTimeText;         // "hhmmss", narrows the last day
  platform::TDateTime StartDate = 0;  // the first day, whole day
};

// What bounds a run.
struct TRunLimits {
  // How long a run waits for another backup into its destination before it
  // gives up (counts as not run). Six hours: a night's run that has waited
  // that long will not finish before the next night's anyway.
  std::chrono::minutes LockWait{360};
};

// How the run's large copies share the disk with the recorder: as fast as
// the disk takes them, or in the background, in pieces, each on the disk
// before the next is read.
using TPacing = platform::TCopyPacing;

struct TBackupRequest {
  std::u16string SourcePath;       // as given: the log shows it so
  std::u16string DestinationPath;  // as given
  std::u16string LogFileName;      // the log's full path; empty: no log
  TBackupRange Range;
  // Also back up the days since the last complete backup from this source
  // into this destination, and record this run's when it completes.
  bool CatchUp = false;
  // Only look: the log says what a backup would copy, and nothing in the
  // destination is created, copied, deleted or changed.
  bool Preview = false;
  TPacing Pacing = TPacing::kFull;
  // The destination folder must exist: a backup disk that is not mounted
  // leaves its mount point's empty folder, which must not be filled.
  bool NoCreate = false;
  // Written at the run's end when named: the per-day report (JSON) and the
  // metrics for a monitoring system's text-file collector. Either one that
  // cannot be written is an error of the run.
  std::u16string ReportFileName;
  std::u16string MetricsFileName;
  TRunLimits Limits;
  // Read every copy of a day folder back from the disk once it is there and
  // compare it with its source; keep a checksum list per day folder, and
  // check the copies against it once the source day folder is gone
  // (Verify.cpp).
  bool Verify = false;
};

enum class TRunOutcome { kCompleted, kCompletedWithErrors, kCancelled, kNotRun };

struct TBackupResult {
  TRunOutcome Outcome = TRunOutcome::kCompleted;
  // Why the run did not run (its log then holds a header, this line and a
  // summary of zeros); empty when it ran, even when stopped.
  std::u16string NotRunReason;
  bool Preview = false;
  bool Logged = false;           // the run wrote its log, where it names its errors
  bool LogFailed = false;        // a log was asked for but could not be written
  std::int32_t Directories = 0;  // the log's "Directories"
  std::int32_t FilesCopied = 0;  // by a preview: that would be copied
  std::int32_t FilesSkipped = 0;
  std::int32_t FileErrors = 0;
  std::int32_t DirErrors = 0;
  std::int32_t OutputErrors = 0;  // the log, the report or the metrics not written
  // The report's full path once the run has written it (its log says
  // "Report: written to" it); empty when none was asked for or it could not
  // be written.
  std::u16string ReportWritten;
  std::int64_t BytesCopied = 0;
  std::int32_t SourceFiles = 0;  // recordings looked at, XML files aside
  std::int64_t SourceBytes = 0;
  // By /Verify (a preview: that would be read back). Each differed, corrupt
  // or missing file counts as a file error as well, but for a copy that was
  // copied again and then matched.
  std::int32_t FilesVerified = 0;     // read back and found equal to their source or list
  std::int32_t FilesDiffered = 0;     // differed from an unchanged source, and were copied again
  std::int32_t FilesCorrupt = 0;      // no longer match their list, the source being gone
  std::int32_t FilesMissing = 0;      // named by a list, gone from the destination
  platform::TDateTime StartedAt = 0;  // local time, as the log shows it
  platform::TDateTime CompletedAt = 0;
};

enum class TNoticeKind {
  kInformation,  // the run waits for another backup into its destination
  kFailure,      // the run could not run, or could not write a file asked of it (its log too)
};

// Called on the thread that runs the backup, in the order things happen.
// Each call must be quick and must never wait for another thread that may
// be waiting for the backup: the run goes on only when it returns.
class TBackupObserver {
 public:
  virtual ~TBackupObserver() = default;
  // What the run is doing, for a status line: every text, in order.
  virtual void StatusChanged(const std::u16string& text) = 0;
  // What a person should learn even when no window shows it. The run log
  // has it already where there is one.
  virtual void Notice(const std::u16string& text, TNoticeKind kind) = 0;
};

TBackupResult RunBackup(const TBackupRequest& request, TBackupObserver& observer, std::stop_token stop);

// A run that cannot start, for a reason its caller found (a value it was
// given that cannot be used): its log replaces the previous one all the same
// (the header, the reason, a summary of zeros), so that nobody reads last
// night's success as tonight's, and the observer hears the reason as a
// failure. The result says not run.
TBackupResult RefuseBackup(const TBackupRequest& request, const std::u16string& reason,
                           TBackupObserver& observer);

// A name or path as a log line shows it: control characters, a line feed
// above all, become "?", so that one entry is always one line and no name
// can write lines of its own into the log.
std::u16string LogName(std::u16string_view name);

}  // namespace engine

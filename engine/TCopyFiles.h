#pragma once
// One backup run: a worker thread that copies the day folders of a range of
// days from the source folder to the destination and writes the run log.
//
// The window creates the job suspended, fills in SourcePath,
// DestinationPath and LogFileName, and starts it. The job reports to the
// window through its status slot, which the window reads when it pleases
// (ShowStatus), and through one call run on the main thread while the worker
// waits, at the end of the run; the window talks to the job only through
// CancelRequested. After its end-of-run call the job frees itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/RunRecord.h"
#include "engine/RunReport.h"
#include "platform/AppendFile.h"
#include "platform/DateTime.h"
#include "platform/FolderLock.h"
#include "platform/FolderTimes.h"
#include "platform/StringList.h"
#include "platform/Thread.h"

namespace engine {

class TCopyFilesThread;
class TFlushBehind;
class TLookAheadCrew;
class TLookAheadPace;

// The range of a run, as the window computes it just before creating the job.
struct TBackupRange {
  std::u16string StartDateText;       // "yyyymmdd"
  std::u16string EndDateText;         // "yyyymmdd"
  std::u16string StartTimeText;       // "hhmmss", narrows the first day
  std::u16string EndTimeText;         // "hhmmss", narrows the last day
  platform::TDateTime StartDate = 0;  // the first day, whole day
};

// What the window provides to a run.
struct TCopyFilesHost {
  // Main thread: shows the newest status text. Called from the job's
  // ShowStatus, which the window calls while the run goes on, and once more
  // before Terminated, so that the run's last text is shown before its end.
  std::function<void(const std::u16string& statusText)> ShowStatus;
  // Optional, on the worker: every status text as it is set, in order. It
  // must be quick and must not wait for the main thread.
  std::function<void(const std::u16string& statusText)> StatusPosted;
  // Main thread, the worker waiting: the run has ended (its counters are
  // final); the job frees itself as soon as this returns.
  std::function<void(TCopyFilesThread& job)> Terminated;
  // Optional, on the worker: what a person should learn even when no window
  // shows: that the run waits for another one, or why it could not run
  // (failure). The run log has the latter already. It must not wait for the
  // main thread.
  std::function<void(const std::u16string& text, bool failure)> Notice;
};

// How long a run waits for another backup into its destination before it
// gives up (counts as not run). Six hours: a night's run that has waited that
// long will not finish before the next night's anyway.
struct TRunLimits {
  std::int32_t LockWaitMinutes = 360;
};

class TCopyFilesThread : public platform::TThread {
 public:
  TCopyFilesThread(bool createSuspended, const TBackupRange& range, TCopyFilesHost host,
                   TRunLimits limits = {});
  ~TCopyFilesThread() override;

  // Set by the window before the start.
  std::u16string SourcePath;
  std::u16string DestinationPath;
  std::u16string LogFileName;  // empty: no log
  // The run also backs up the days since the last complete backup from this
  // source into this destination, and records its own when complete
  // (CatchUp.cpp).
  bool CatchUp = false;
  // The run only looks: it writes its log as a backup would, each copy
  // marked as one that would be made, and creates, copies, deletes and
  // changes nothing in the destination.
  bool Preview = false;
  // Written at the run's end when named: a per-day report (JSON) and metrics
  // for a monitoring system's text-file collector (RunOutputs.cpp). Either
  // one that cannot be written is an error of the run.
  std::u16string ReportFileName;
  std::u16string MetricsFileName;

  // The run's counters; read them in the end-of-run call.
  std::int32_t FilesCopied = 0;
  std::int32_t FilesSkipped = 0;
  std::int32_t FileErrors = 0;
  std::int32_t DirErrors = 0;
  std::int64_t BytesCopied = 0;  // by the copies made, or a preview's copies
  std::int32_t SourceFiles = 0;  // recordings looked at, XML files aside
  std::int64_t SourceBytes = 0;
  std::int32_t OutputErrors = 0;  // the report or the metrics not written
  platform::TDateTime StartedAt = 0;
  platform::TDateTime CompletedAt = 0;
  // Why the run did not run (its log then holds a header, this line and a
  // summary of zeros); empty when it ran, even when stopped.
  std::u16string NotRunReason;
  // How the run ended, from the counters above; final in the end-of-run call.
  TRunOutcome Outcome() const;

  // Set by the window (Stop, close); polled by the worker between entries.
  std::atomic<bool> CancelRequested{false};

  // Main thread: shows the newest status text the run has set, if it has
  // set one since the last call. The worker never waits for this: a window
  // that is slow, hidden or busy does not hold the backup up.
  void ShowStatus();

  // A name or path as a log line shows it: control characters, a line feed
  // above all, become "?", so that one entry is always one line and no name
  // can write lines of its own into the log.
  static std::u16string LogName(std::u16string_view name);

 protected:
  void Execute() override;

  // The run log (RunLog.cpp).
  void WriteLog(std::u16string_view text, bool withTime, bool flush);
  // "hh:nn:ss " of the clock's time now.
  const std::u16string& LogTimeText();

  // The walk (DayFolders.cpp, FolderCopy.cpp, FileCompare.cpp, CopyFolderTimes.cpp).
  bool CheckDayFolders(const std::u16string& sourcePath);
  bool CopyFolder(const std::u16string& folderPath, const std::u16string& dayName);
  int CompareFiles(const std::u16string& sourceFile, const std::u16string& destinationFile);
  void CopyFolderTimes(const std::u16string& sourceFolder, const std::u16string& destinationFolder);
  // The same for the destination folder the walk opened (none when it is not
  // opened); the path form opens it first.
  void CopyFolderTimes(const std::u16string& sourceFolder, const platform::TFolder& destination);

  // Reporting (Progress.cpp).
  // Worker: makes StatusText the newest status and goes on at once.
  void PostStatus();
  void CopyThreadTerminate();
  void NoteDestFolders(const std::u16string& destinationFile);

  std::vector<std::string> LogBuffer;  // 8-bit lines not yet written
  bool LogEnabled = false;
  // Opened at the first batch and kept until the last: what is at the log's
  // name is looked at once, so nothing put there later can stall the run.
  std::optional<platform::TAppendFile> LogFile;
  platform::TStringList DestFolders;    // sorted, duplicates ignored
  platform::TStringList SourceFolders;  // listing order
  std::u16string SourceRoot;
  std::u16string DestRoot;
  bool CancelLogged = false;
  std::u16string StartDateText;
  std::u16string EndDateText;
  std::u16string StartTimeText;
  std::u16string EndTimeText;
  platform::TDateTime StartDate = 0;
  std::u16string StatusText;

 private:
  // Waits while another run writes the same destination; false when stopped
  // meanwhile.
  // kGoOn: locked, or nothing to lock (the run goes on unlocked).
  enum class TLockOutcome { kGoOn, kStopped, kGaveUp };
  TLockOutcome LockDestination(platform::TFolderLock& lock);
  // The header; returns the steady clock's reading at the start.
  platform::TDateTime WriteHeader();
  void WriteSummary(platform::TDateTime started);
  // Writes the log of a run that could not run and tells the window why.
  void NotRun(const std::u16string& reason);
  void ShowNotice(const std::u16string& text, bool failure);

  // Catch-up (CatchUp.cpp): what the destination's mark holds.
  struct TCatchUp {
    enum TState { kMissing, kUnreadable, kForeign, kDamaged, kRead } State = kMissing;
    std::u16string Problem;  // why it could not be read, or its line for this source not used
    bool Known = false;      // the mark has a line for this source
    platform::TDateTime LastComplete = 0;
    std::vector<std::pair<std::string, std::string>> Others;  // other sources' lines, kept as they are
  };
  std::u16string CatchUpMarkPath() const;
  void ReadCatchUpMark();
  // Before the header: moves the range's start back to the day after the
  // last complete backup; the log lines that say what it did.
  std::vector<std::u16string> StartCatchUp();
  // After the walk: records a complete run's last whole day; the log line
  // that says what it did (empty: nothing to say).
  std::u16string FinishCatchUp();

  // The report and the metrics (RunOutputs.cpp), at the summary; the log
  // lines that say what became of them.
  TRunCounts Counts() const;
  void WriteRunOutputs(double durationSeconds);
  bool WriteRunOutput(const std::u16string& path, const std::string& content, std::u16string_view what);

  TCopyFilesHost host_;
  TRunLimits limits_;
  platform::TLatest<std::u16string> status_;
  std::u16string shownStatus_;  // main thread
  // How long the looks at files take, which decides where look-ahead
  // threads pay (LookAhead.h).
  std::unique_ptr<TLookAheadPace> lookAheadPace_;
  // The threads that make those looks, for the whole walk.
  std::unique_ptr<TLookAheadCrew> lookAheadCrew_;
  // Day folders' copies on their way to the disk (FlushBehind.h).
  std::unique_ptr<TFlushBehind> flushBehind_;
  // When the walk began, by the file system's clock: what killed copies left
  // in a destination day folder is older (RemoveCopyLeftovers).
  platform::TFileTime walkStarted_{};
  platform::TDateTime runDay_ = 0;  // the day the run began
  TCatchUp catchUp_;
  TRunRecord record_;
  // The time text of log lines, and the second it shows.
  std::u16string logTimeText_;
  std::int64_t logTimeSecond_ = std::numeric_limits<std::int64_t>::min();
  // The destination folder of the last file noted: every file of a day folder
  // shares it, so its levels need not be looked up again.
  std::u16string lastNotedFolder_;
};

}  // namespace engine

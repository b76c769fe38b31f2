#pragma once
// One backup run's working state, from the log header to the summary, behind
// RunBackup (Backup.h). The engine's own: no client sees it. Its routines
// are split by concern: BackupRun.cpp (the run and its header and summary),
// DayFolders.cpp (the walk over the days), FolderCopy.cpp (one day folder),
// Progress.cpp (status and destination folders),
// CatchUp.cpp and RunOutputs.cpp (report and metrics).

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/Backup.h"
#include "engine/RunLog.h"
#include "engine/RunRecord.h"
#include "platform/DateTime.h"
#include "platform/FileTime.h"
#include "platform/FolderLock.h"
#include "platform/StringList.h"
#include "platform/SystemError.h"

namespace platform {
class TFolder;
}  // namespace platform

namespace engine {

struct TChecksumList;
class TFlushBehind;
struct TLookAheadEntry;
class TLookAheadCrew;
class TLookAheadPace;

class TBackupRun {
 public:
  TBackupRun(const TBackupRequest& request, TBackupObserver& observer, std::stop_token stop);
  ~TBackupRun();
  TBackupRun(const TBackupRun&) = delete;
  TBackupRun& operator=(const TBackupRun&) = delete;

  // The whole run; once.
  TBackupResult Run();
  // The log of a run that cannot start, for the reason given.
  TBackupResult Refuse(const std::u16string& reason);

 private:
  bool Cancelled() const { return stop_.stop_requested(); }

  // Waits while another run writes the same destination.
  // kGoOn: locked, or nothing to lock (the run goes on unlocked).
  enum class TLockOutcome { kGoOn, kStopped, kGaveUp };
  TLockOutcome LockDestination(platform::TFolderLock& lock);
  // The header; returns the steady clock's reading at the start.
  platform::TDateTime WriteHeader();
  void WriteSummary(platform::TDateTime started);
  // Writes the log of a run that could not run and says why.
  void NotRun(const std::u16string& reason);
  TBackupResult Result() const;
  TRunOutcome Outcome() const;

  // The walk (DayFolders.cpp, FolderCopy.cpp).
  void CheckDayFolders(const std::u16string& sourcePath);
  void CopyFolder(const std::u16string& folderPath, const std::u16string& dayName);
  // Makes or finds a day folder's destination folder (a preview only looks
  // for it); false, counted and logged, when it cannot be made.
  bool OpenDestinationFolder(const std::u16string& path, platform::TFolder& folder, bool& made);
  // One entry the look-ahead has looked at: skipped, copied (or, in a
  // preview, said to be copied) or failed, logged and counted. Whether a
  // copy was made.
  bool TakeEntry(TLookAheadEntry& entry);
  // A recording of a day folder whose destination could not be made.
  void CountSourceFile(const platform::TFolder& folder, std::u16string_view name);
  // After a day folder's walk: what killed copies left goes, and the folder
  // takes its source's times.
  void FinishDestinationFolder(const std::u16string& sourceFolder, const std::u16string& path,
                               platform::TFolder& folder, bool anyTookPart);

  // Verification (Verify.cpp), with /Verify. The walk notes the names of a
  // day folder's entries that take part; once its copies are on the disk
  // they are read back and compared with their sources, and the day's
  // checksum list is written. A day whose source folder is gone is checked
  // against its list instead.
  void NoteVerifyName(const std::u16string& name) {
    if (request_.Verify) verifyNames_.push_back(name);
  }
  void VerifyDayFolder(const std::u16string& channel, const std::u16string& day);
  void VerifyAgainstList(const std::u16string& channel, const std::u16string& day);
  // One copy against its source; whether it now matches, its digest then.
  bool VerifyCopy(const std::u16string& source, const std::u16string& copy, const std::u16string& folder,
                  std::string& digest);
  std::u16string ChecksumListPath(const std::u16string& channel, const std::u16string& day) const;
  // The day's list as it stands: false, logged and counted, when it exists
  // and cannot be read; `found` tells whether there is one.
  bool ReadChecksumList(const std::u16string& path, const std::u16string& channel, const std::u16string& day,
                        TChecksumList& list, bool& found);
  void WriteChecksumList(const std::u16string& path, const std::string& content, std::int32_t files);
  void VerifyError(const std::u16string& line, platform::TSystemError error);

  // Reporting (Progress.cpp).
  // Tells the observer statusText_, the newest status.
  void PostStatus();
  void NoteDestFolders(const std::u16string& destinationFile);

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
  void WriteRunOutput(const std::u16string& path, const std::string& content, std::u16string_view what);

  const TBackupRequest& request_;
  TBackupObserver& observer_;
  const std::stop_token stop_;
  TRunLog log_;

  // The range as the run walks it: catch-up may move its start back.
  std::u16string startDateText_;
  std::u16string endDateText_;
  std::u16string startTimeText_;
  std::u16string endTimeText_;
  platform::TDateTime startDate_ = 0;
  std::u16string sourceRoot_;  // with its trailing separator
  std::u16string destRoot_;

  std::int32_t filesCopied_ = 0;
  std::int32_t filesSkipped_ = 0;
  std::int32_t fileErrors_ = 0;
  std::int32_t dirErrors_ = 0;
  std::int64_t bytesCopied_ = 0;  // by the copies made, or a preview's copies
  std::int32_t sourceFiles_ = 0;  // recordings looked at, XML files aside
  std::int64_t sourceBytes_ = 0;
  std::int32_t outputErrors_ = 0;  // the report or the metrics not written
  TVerifyCounts verify_;
  std::vector<std::u16string> verifyNames_;  // of the day folder being walked
  platform::TDateTime startedAt_ = 0;
  platform::TDateTime completedAt_ = 0;
  std::u16string notRunReason_;
  std::u16string statusText_;

  platform::TStringList destFolders_;    // sorted, duplicates ignored
  platform::TStringList sourceFolders_;  // listing order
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
  // The destination folder of the last file noted: every file of a day folder
  // shares it, so its levels need not be looked up again.
  std::u16string lastNotedFolder_;
};

}  // namespace engine

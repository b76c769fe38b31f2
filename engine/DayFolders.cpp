// The walk over the days of the range: every sub-folder of the source folder,
// day by day.

#include "engine/BackupRun.h"

#include "engine/DayText.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

namespace engine {

void TBackupRun::CheckDayFolders(const std::u16string& sourcePath) {
  if (!platform::DirectoryExists(sourcePath)) return;
  walkStarted_ = platform::FileTimeNow();
  const std::u16string root = platform::IncludeTrailingPathDelimiter(sourcePath);
  const char16_t delimiter = platform::PathDelimiter();

  // Folders only; hidden and system entries are left out by the mask.
  {
    platform::TFileSearch search;
    if (search.FindFirst(root + u"*", platform::faDirectory)) {
      do {
        if (Cancelled()) return;
        const platform::TSearchRec& rec = search.Rec();
        if ((rec.Attr & platform::faDirectory) != 0 && rec.Name != u"." && rec.Name != u"..") {
          sourceFolders_.Add(root + rec.Name);
        }
      } while (search.FindNext());
    }
  }

  // The walk ends at the last day by date: as texts, the day after
  // 31 December 9999 ("100000101") sorts below it and the walk would never end.
  platform::TDateTime lastDay = 0;
  if (!DayTextToDate(endDateText_, lastDay)) return;
  for (const std::u16string& folder : sourceFolders_) record_.AddChannel(folder.substr(root.size()));
  for (platform::TDateTime current = startDate_; current <= lastDay; current += 1.0) {
    // Seen on every day, so that a long range without sub-folders stops too.
    if (Cancelled()) return;
    if (sourceFolders_.Count() == 0) continue;
    const std::u16string day = DayText(current);
    // Not a whole day's recordings: cut by the run's times, or the recorder
    // may still be writing it.
    const bool partial = (day == startDateText_ && startTimeText_ != u"000000") ||
                         (day == endDateText_ && endTimeText_ != u"235959") || current >= runDay_;
    for (int channel = 0; channel < sourceFolders_.Count(); ++channel) {
      if (Cancelled()) return;
      const std::u16string& folder = sourceFolders_[channel];
      const std::u16string dayFolder = folder + delimiter + day;
      statusText_ = u"Checking " + dayFolder;
      PostStatus();
      if (platform::DirectoryExists(dayFolder)) {
        const TRunCounts before = Counts();
        CopyFolder(folder + delimiter, day);
        if (request_.Verify) VerifyDayFolder(folder.substr(root.size()), day);
        record_.AddDay(static_cast<std::size_t>(channel), {current, Counts() - before, partial, false});
      } else {
        // The recorder deleted it: the archive holds the only copy.
        if (request_.Verify) VerifyAgainstList(folder.substr(root.size()), day);
        // A day still to come is not missing.
        if (current <= runDay_) record_.AddMissing(static_cast<std::size_t>(channel), current);
      }
    }
  }
}

}  // namespace engine

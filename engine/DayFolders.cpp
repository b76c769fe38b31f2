// The walk over the days of the range: every sub-folder of the source folder,
// day by day.

#include "engine/DayText.h"

#include <exception>
#include <string_view>

#include "engine/TCopyFiles.h"
#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

bool DayTextToDate(std::u16string_view text, platform::TDateTime& date) {
  if (text.size() != 8) return false;
  int digits[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    digits[i] = text[i] - u'0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const auto month = static_cast<unsigned>(digits[4] * 10 + digits[5]);
  const auto day = static_cast<unsigned>(digits[6] * 10 + digits[7]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  try {
    date = platform::EncodeDate(year, month, day);
  } catch (const std::exception&) {
    return false;  // 31 February and the like
  }
  return true;
}

std::u16string DayText(platform::TDateTime date) { return platform::FormatDateTime(u"yyyymmdd", date); }

bool TCopyFilesThread::CheckDayFolders(const std::u16string& sourcePath) {
  if (!platform::DirectoryExists(sourcePath)) return false;
  walkStarted_ = platform::FileTimeNow();
  const std::u16string root = platform::IncludeTrailingPathDelimiter(sourcePath);
  const char16_t delimiter = platform::PathDelimiter();

  // Folders only; hidden and system entries are left out by the mask.
  {
    platform::TFileSearch search;
    if (search.FindFirst(root + u"*", platform::faDirectory)) {
      do {
        if (CancelRequested.load()) return false;
        const platform::TSearchRec& rec = search.Rec();
        if ((rec.Attr & platform::faDirectory) != 0 && rec.Name != u"." && rec.Name != u"..") {
          SourceFolders.Add(root + rec.Name);
        }
      } while (search.FindNext());
    }
  }

  // The walk ends at the last day by date: as texts, the day after
  // 31 December 9999 ("100000101") sorts below it and the walk would never end.
  platform::TDateTime lastDay = 0;
  if (!DayTextToDate(EndDateText, lastDay)) return true;
  for (platform::TDateTime current = StartDate; current <= lastDay; current += 1.0) {
    // Seen on every day, so that a long range without sub-folders stops too.
    if (CancelRequested.load()) return false;
    if (SourceFolders.Count() == 0) continue;
    const std::u16string day = DayText(current);
    for (const std::u16string& folder : SourceFolders) {
      if (CancelRequested.load()) return false;
      const std::u16string dayFolder = folder + delimiter + day;
      StatusText = u"Checking " + dayFolder;
      PostStatus();
      if (platform::DirectoryExists(dayFolder)) CopyFolder(folder + delimiter, day);
    }
  }
  return true;
}

// The walk over the days of the range: every sub-folder of the source folder,
// day by day.

#include "engine/TCopyFiles.h"

#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

bool TCopyFilesThread::CheckDayFolders(const std::u16string& sourcePath) {
  if (!platform::DirectoryExists(sourcePath)) return false;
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

  platform::TDateTime current = StartDate;
  std::u16string day = platform::FormatDateTime(u"yyyymmdd", current);
  while (day <= EndDateText) {
    for (const std::u16string& folder : SourceFolders) {
      if (CancelRequested.load()) return false;
      const std::u16string dayFolder = folder + delimiter + day;
      StatusText = u"Checking " + dayFolder;
      ShowStatusInMainThread();
      if (platform::DirectoryExists(dayFolder)) CopyFolder(folder + delimiter, day);
    }
    current += 1.0;
    day = platform::FormatDateTime(u"yyyymmdd", current);
  }
  return true;
}

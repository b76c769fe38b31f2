// The copy of one day folder: which entries take part, and copying or
// skipping each of them.

#include "engine/TCopyFiles.h"

#include "platform/FileSearch.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kTimeKeyLength = 6;

// "INDEX.XML", "day.xml" and "a.bxml" are XML entries; "XML" and "notes.txt" are not.
bool IsXmlEntry(std::u16string_view name) {
  return name.find(u'.') != std::u16string_view::npos && name.size() >= 3 &&
         platform::SameTextAscii(name.substr(name.size() - 3), u"XML");
}

}  // namespace

bool TCopyFilesThread::CopyFolder(const std::u16string& folderPath, const std::u16string& dayName) {
  const std::u16string dayFolderPath = platform::IncludeTrailingPathDelimiter(folderPath + dayName);

  platform::TFileSearch search;
  if (!search.FindFirst(dayFolderPath + u"*", platform::faAnyFile)) return true;

  int copiesMadeHere = 0;
  std::u16string lastDestinationFolder;
  // Every entry of a day folder has the same destination folder; once it is
  // known to exist, asking the file system again for each file is wasted.
  std::u16string existingDestinationFolder;
  // The copies of a day folder reach the disk before the walk leaves it, on
  // every way out: after a power loss a copy must not be left empty or short
  // while it carries its source's time, since every later run would skip it.
  // Once per day folder, not per file, which would cost the run most of its
  // speed.
  struct TDurableOnExit {
    const int& Copies;
    const std::u16string& Folder;
    ~TDurableOnExit() {
      if (Copies > 0) platform::FlushFileSystem(Folder);
    }
  } durable{copiesMadeHere, existingDestinationFolder};

  do {
    if (CancelRequested.load()) return false;

    const platform::TSearchRec& rec = search.Rec();
    const std::u16string& name = rec.Name;
    if ((rec.Attr & platform::faAnyFile) == 0) continue;
    if (!name.empty() && name.front() == u'.') continue;

    const std::u16string_view timeKey = std::u16string_view(name).substr(0, kTimeKeyLength);
    const bool isXml = IsXmlEntry(name);
    if (!isXml) {
      if (name.size() < kTimeKeyLength) continue;
      if (dayName == StartDateText && timeKey < StartTimeText) continue;
      if (dayName == EndDateText && timeKey > EndTimeText) continue;
    }

    const std::u16string sourceFile = dayFolderPath + name;
    const std::u16string destinationFile = DestRoot + sourceFile.substr(SourceRoot.size());
    const std::u16string destinationFolder = platform::ExtractFolderPart(destinationFile);
    lastDestinationFolder = destinationFolder;

    if (CancelRequested.load()) return false;
    if (isXml && copiesMadeHere == 0) continue;

    if (destinationFolder != existingDestinationFolder) {
      if (!platform::DirectoryExists(destinationFolder) && !platform::ForceDirectories(destinationFolder)) {
        ++DirErrors;
        WriteLog(u"* Cannot create " + LogName(destinationFolder), false, false);
        return false;
      }
      existingDestinationFolder = destinationFolder;
    }

    NoteDestFolders(destinationFile);
    const int comparison = CompareFiles(sourceFile, destinationFile);
    if (comparison == -1 || comparison == -2) {
      StatusText = u"Copying: " + sourceFile;
      // A destination just found missing is not looked at again: the copy
      // then only refuses one that turned up meanwhile, instead of replacing
      // a file no comparison has seen.
      if (platform::CopyFile(sourceFile, destinationFile, comparison == -1)) {
        WriteLog((comparison == -1 ? u"NEW     " : u"NEWER   ") + LogName(name), true, false);
        ++FilesCopied;
        ++copiesMadeHere;
        ShowStatusInMainThread();
      } else {
        const int error = platform::GetLastError();
        StatusText = u"Error: " + sourceFile;
        WriteLog(u"* Error copying " + LogName(sourceFile), true, false);
        ++FileErrors;
        ShowStatusInMainThread();
        WriteLog(platform::SysErrorMessage(error), true, false);
      }
    } else {
      StatusText = u"Skipping: " + sourceFile;
      ShowStatusInMainThread();
      WriteLog(u"Skipped " + LogName(name), true, false);
      ++FilesSkipped;
    }
  } while (search.FindNext());

  search.Close();
  CopyFolderTimes(dayFolderPath, lastDestinationFolder);
  return true;
}

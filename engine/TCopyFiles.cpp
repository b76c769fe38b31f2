// The job's life: construction, the run with its log header and summary, and
// the destructor's last flush.

#include "engine/TCopyFiles.h"

#include <utility>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

const std::u16string kHyphens(59, u'-');

std::u16string Stamp(platform::TDateTime value) {
  return platform::FormatDateTime(u"mm/dd/yy hh:nn:ss ", value);
}

}  // namespace

TCopyFilesThread::TCopyFilesThread(bool createSuspended, const TBackupRange& range, TCopyFilesHost host)
    : platform::TThread(createSuspended), host_(std::move(host)) {
  FreeOnTerminate = true;
  DestFolders.SetSorted(true);
  DestFolders.SetCaseSensitive(platform::PathsAreCaseSensitive());
  OnTerminate = [this](platform::TThread*) { CopyThreadTerminate(); };
  StartDateText = range.StartDateText;
  EndDateText = range.EndDateText;
  StartTimeText = range.StartTimeText;
  EndTimeText = range.EndTimeText;
  StartDate = platform::DateOf(range.StartDate);
}

TCopyFilesThread::~TCopyFilesThread() {
  // Only a body that ended abnormally leaves lines behind.
  if (!LogBuffer.empty()) WriteLog(u"", false, true);
}

void TCopyFilesThread::Execute() {
  CancelLogged = false;
  if (!platform::DirectoryExists(SourcePath)) return;

  FilesCopied = 0;
  FilesSkipped = 0;
  FileErrors = 0;
  DirErrors = 0;
  SourceRoot = platform::IncludeTrailingPathDelimiter(SourcePath);
  DestRoot = platform::IncludeTrailingPathDelimiter(DestinationPath);
  LogEnabled = !LogFileName.empty();
  if (platform::FileExists(LogFileName)) platform::DeleteFile(LogFileName);

  StartedAt = platform::Now();
  WriteLog(u"Source:      " + SourcePath, false, false);
  WriteLog(u"Destination: " + DestinationPath, false, false);
  WriteLog(u"Start Date:  " + StartDateText, false, false);
  WriteLog(u"Start Time:  " + StartTimeText, false, false);
  WriteLog(u"End Date:    " + EndDateText, false, false);
  WriteLog(u"End Time:    " + EndTimeText, false, false);
  WriteLog(u"Log File:    " + LogFileName, false, false);
  WriteLog(u"", false, false);
  WriteLog(u"Started:     " + Stamp(StartedAt), false, false);
  WriteLog(u"", false, false);
  WriteLog(kHyphens, false, false);
  WriteLog(u"", false, false);

  CheckDayFolders(SourcePath);

  CompletedAt = platform::Now();
  WriteLog(u"", false, false);
  WriteLog(kHyphens, false, false);
  WriteLog(u"", false, false);
  WriteLog(u"\nCompleted:     " + Stamp(CompletedAt), false, false);
  WriteLog(u"Directories:   " + platform::IntToStr(DestFolders.Count()), false, false);
  WriteLog(u"Files Copied:  " + platform::IntToStr(FilesCopied), false, false);
  WriteLog(u"Files Skipped: " + platform::IntToStr(FilesSkipped), false, false);
  WriteLog(u"Dir. Errors:   " + platform::IntToStr(DirErrors), false, false);
  WriteLog(u"File Errors:   " + platform::IntToStr(FileErrors), false, false);
  WriteLog(u"Elapsed time:  " + platform::FormatDateTime(u"hh:nn:ss", CompletedAt - StartedAt), false, true);
}

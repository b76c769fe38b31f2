// Whether a file must be copied: by last-write time in two-second steps; the
// sizes only add a note when the times are the same.

#include "engine/TCopyFiles.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

// Results: -1 only the source exists as a file; -2 the source is newer;
// 1 only the destination exists, or it is newer; 0 neither exists, or both
// have the same time. One look at each path tells existence, size and time
// together, so a file cannot vanish between two looks and the "lookup
// failed" result (-5) of a two-step lookup never arises. A destination that
// cannot be looked at counts as missing, as an existence test would find it.
// A source that is there but cannot be looked at (no access, a link that
// another account owns) counts as new: its copy then fails with the reason
// in the log, where a skip would report a file never backed up as done.
int TCopyFilesThread::CompareFiles(const std::u16string& sourceFile, const std::u16string& destinationFile) {
  platform::TFileInfo source;
  platform::TFileInfo destination;
  const bool sourceExists = platform::GetFileInfo(sourceFile, source);
  const int sourceError = platform::GetLastError();
  const bool destinationExists = platform::GetFileInfo(destinationFile, destination);
  if (!sourceExists) {
    if (!platform::IsNotFoundError(sourceError)) return -1;
    return destinationExists ? 1 : 0;
  }
  if (!destinationExists) return -1;

  // Floored to even seconds in local time, as the copies of file systems
  // with two-second time stamps keep them.
  const platform::TDateTime sourceTime = platform::FileTimeToComparableDateTime(source.LastWriteTime);
  const platform::TDateTime destinationTime =
      platform::FileTimeToComparableDateTime(destination.LastWriteTime);
  if (sourceTime > destinationTime) return -2;
  if (sourceTime < destinationTime) return 1;

  if (source.Size != destination.Size) {
    const std::u16string_view note = source.Size < destination.Size ? u" FILE1_SMALLER " : u" FILE1_LARGER ";
    WriteLog(u"    " + platform::IntToStr(source.Size) + std::u16string(note) +
                 platform::IntToStr(destination.Size),
             false, false);
  }
  return 0;
}

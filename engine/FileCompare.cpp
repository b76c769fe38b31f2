// Whether a file must be copied: by last-write time in two-second steps; the
// sizes only add a note when the times are the same.

#include "engine/FileCompare.h"

#include "platform/DateTime.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace engine {

TFileLooks LookAtFiles(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
                       std::u16string_view name, bool destinationMayExist) {
  TFileLooks looks;
  looks.SourceExists = platform::GetFileInfo(sourceFolder, name, looks.Source);
  looks.SourceError = looks.SourceExists ? platform::TSystemError(0) : platform::TSystemError::Last();
  looks.DestinationExists =
      destinationMayExist && platform::GetFileInfo(destinationFolder, name, looks.Destination);
  return looks;
}

// One look at each path tells existence, size and time
// together, so a file cannot vanish between two looks and the "lookup
// failed" result (-5) of a two-step lookup never arises. A destination that
// cannot be looked at counts as missing, as an existence test would find it.
// A source that is there but cannot be looked at (no access, a link that
// another account owns) counts as new: its copy then fails with the reason
// in the log, where a skip would report a file never backed up as done.
TComparison CompareLooks(const TFileLooks& looks) {
  if (!looks.SourceExists) {
    if (!looks.SourceError.IsNotFound()) return TComparison::kNew;
    return looks.DestinationExists ? TComparison::kDestinationNewer : TComparison::kSame;
  }
  if (!looks.DestinationExists) return TComparison::kNew;

  // Floored to even seconds in local time, as the copies of file systems
  // with two-second time stamps keep them.
  const platform::TDateTime sourceTime = platform::FileTimeToComparableDateTime(looks.Source.LastWriteTime);
  const platform::TDateTime destinationTime =
      platform::FileTimeToComparableDateTime(looks.Destination.LastWriteTime);
  if (sourceTime > destinationTime) return TComparison::kNewer;
  if (sourceTime < destinationTime) return TComparison::kDestinationNewer;
  return TComparison::kSame;
}

std::u16string SizeNote(const TFileLooks& looks) {
  if (!looks.SourceExists || !looks.DestinationExists || looks.Source.Size == looks.Destination.Size)
    return {};
  const std::u16string_view note =
      looks.Source.Size < looks.Destination.Size ? u" FILE1_SMALLER " : u" FILE1_LARGER ";
  return u"    " + platform::IntToStr(looks.Source.Size) + std::u16string(note) +
         platform::IntToStr(looks.Destination.Size);
}

TFileComparison CompareFiles(const std::u16string& sourceFile, const std::u16string& destinationFile) {
  TFileLooks looks;
  looks.SourceExists = platform::GetFileInfo(sourceFile, looks.Source);
  looks.SourceError = looks.SourceExists ? platform::TSystemError(0) : platform::TSystemError::Last();
  looks.DestinationExists = platform::GetFileInfo(destinationFile, looks.Destination);
  TFileComparison comparison{CompareLooks(looks), {}};
  if (comparison.Result == TComparison::kSame) comparison.SizeNote = SizeNote(looks);
  return comparison;
}

}  // namespace engine

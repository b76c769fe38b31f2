#pragma once
// Whether a file must be copied, in two parts: the looks at the source and
// at its copy, which may be taken ahead of the walk on another thread, and
// the decision with its size note, which the walk makes in its place.

#include <string>

#include "platform/FileSystem.h"

namespace engine {

// What a comparison of a source file with its copy found.
enum class TComparison {
  kNew,               // only the source exists as a file (or cannot be looked at): copy it
  kNewer,             // the source is newer: copy it
  kSame,              // both have the same time, or neither exists
  kDestinationNewer,  // only the destination exists, or it is newer: never copied back
};

constexpr bool CopyWanted(TComparison comparison) {
  return comparison == TComparison::kNew || comparison == TComparison::kNewer;
}

struct TFileLooks {
  bool SourceExists = false;
  platform::TSystemError SourceError{0};  // why the source could not be looked at
  platform::TFileInfo Source;
  bool DestinationExists = false;
  platform::TFileInfo Destination;
};

// One look at the file of that name in each folder; none at a destination
// that cannot exist (its folder was only just made). Safe on any thread.
TFileLooks LookAtFiles(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
                       std::u16string_view name, bool destinationMayExist);

// What the looks found.
TComparison CompareLooks(const TFileLooks& looks);

// The log's note on two files of the same time but not the same size (empty
// when there is none to make), for a comparison that found them the same.
std::u16string SizeNote(const TFileLooks& looks);

// The comparison of two files by their paths, and its size note (empty when
// there is none).
struct TFileComparison {
  TComparison Result = TComparison::kSame;
  std::u16string SizeNote;
};
TFileComparison CompareFiles(const std::u16string& sourceFile, const std::u16string& destinationFile);

}  // namespace engine

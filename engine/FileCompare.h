#pragma once
// Whether a file must be copied, in two parts: the looks at the source and
// at its copy, which may be taken ahead of the walk on another thread, and
// the decision with its size note, which the walk makes in its place.

#include <string>

#include "platform/FileSystem.h"

namespace engine {

struct TFileLooks {
  bool SourceExists = false;
  int SourceError = 0;  // why the source could not be looked at
  platform::TFileInfo Source;
  bool DestinationExists = false;
  platform::TFileInfo Destination;
};

// One look at the file of that name in each folder; none at a destination
// that cannot exist (its folder was only just made). Safe on any thread.
TFileLooks LookAtFiles(const platform::TFolder& sourceFolder, const platform::TFolder& destinationFolder,
                       std::u16string_view name, bool destinationMayExist);

// The result of TCopyFilesThread::CompareFiles for what the looks found.
int CompareLooks(const TFileLooks& looks);

// The log's note on two files of the same time but not the same size (empty
// when there is none to make), for a comparison that found them the same.
std::u16string SizeNote(const TFileLooks& looks);

}  // namespace engine

#pragma once
// Which entries a folder search returns for an attribute mask (FileSearch.h),
// the same whichever system listed them.

#include "platform/FileSearch.h"

namespace platform::common {

// Hidden, system, folder and volume entries are returned only when the mask
// asks for them; every other bit is returned whatever the mask.
constexpr bool MaskAdmits(int attributes, int mask) {
  constexpr int kExcludable = faHidden | faSysFile | faVolumeID | faDirectory;
  return (attributes & kExcludable & ~mask) == 0;
}

}  // namespace platform::common

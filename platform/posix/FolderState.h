#pragma once
// What an opened folder (TFolder) holds on POSIX, for the platform's files
// that act on it.

#include <atomic>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

struct TFolder::State {
  std::string path;                            // native, as given
  std::shared_ptr<const posix::TUniqueFd> fd;  // O_PATH; never null
  bool made = false;                           // by Force, just now
  // ClosesWithoutLateErrors of the folder, asked once: 1 or 0, -1 not yet.
  mutable std::atomic<int> namesBeforeClose{-1};
};

}  // namespace platform

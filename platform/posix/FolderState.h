#pragma once
// What an opened folder (TFolder) holds on POSIX, for the platform's files
// that act on it.

#include <memory>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"
#include "platform/posix/LookAtName.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

struct TFolder::State {
  std::string path;                            // native, as given
  std::shared_ptr<const posix::TUniqueFd> fd;  // O_PATH; never null
  bool made = false;                           // by Force, just now
  // posix::LookRulesOf the folder, asked once (a round trip on a share):
  // by the walk for a folder it forces, otherwise by whichever thread looks
  // first, the others waiting for its answer rather than each asking the
  // share again.
  mutable std::once_flag rulesAsked;
  mutable posix::TLookRules rules;
};

}  // namespace platform

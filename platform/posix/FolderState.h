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
  // posix::LookRulesOf the folder, asked once (a round trip on a share):
  // kRulesKnown and the rules' bits, 0 not yet.
  static constexpr unsigned kRulesKnown = 1, kNamesBeforeClose = 2, kLookupIsFresh = 4;
  mutable std::atomic<unsigned> rules{0};
};

}  // namespace platform

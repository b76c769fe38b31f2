#pragma once
// Where an account keeps its destination lock files (FolderLock.cpp): a
// folder only that account, or root, can make, so that no other account can
// take the place first and switch the lock off, and one that does not depend
// on whether a login session exists just then (a run started before the
// account's /run/user/<uid> appeared must meet one started after).

#include <string>

#include "platform/posix/UniqueFd.h"

namespace platform::posix {

struct TLockFolder {
  TUniqueFd Folder;
  std::string Problem;  // why there is none, naming the folder
};

// Root: /run/tarnivox-backup. Another account: .local/state/tarnivox-backup
// in its home; where the home cannot hold it (none, missing, or not
// writable: many service accounts), a private folder named after the
// account in `sharedParent` (a sticky folder root made, /tmp), checked: an
// account's own, 0700, no link. Missing folders are made private.
TLockFolder OpenLockFolder(uid_t account, const std::string& home, const std::string& sharedParent);

// The account's home as the system's account database gives it (the same
// for a cron job, a service and a login, whatever their environment); empty
// when it has none.
std::string AccountHome(uid_t account);

}  // namespace platform::posix

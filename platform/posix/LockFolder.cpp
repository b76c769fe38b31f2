#include "platform/posix/LockFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/TrustedOpen.h"

namespace platform::posix {

namespace {

std::string Reason(int error) { return ToNative(SysErrorMessage(error)); }

// Whether no account but `account` and root can rename or add names in it.
bool OnlyTheirs(const struct stat& info, uid_t account) {
  return (info.st_uid == 0 || info.st_uid == account) &&
         ((info.st_mode & 022) == 0 || (info.st_mode & S_ISVTX) != 0);
}

// The folder `name` in `above`, made when missing; `strict`: the account's
// own and 0700, as the lock folder itself must be. Never through a link.
TUniqueFd OpenLevel(int above, const std::string& path, const std::string& name, uid_t account, bool strict,
                    std::string& problem, int& makeError) {
  makeError = 0;
  if (::mkdirat(above, name.c_str(), 0700) != 0 && errno != EEXIST) {
    makeError = errno;
    problem = "cannot make " + path + " (" + Reason(errno) + ")";
    return {};
  }
  TUniqueFd folder(::openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder || ::fstat(folder.Get(), &info) != 0) {
    problem = path + " is not a folder (" + Reason(errno) + ")";
    return {};
  }
  const bool sound = strict ? info.st_uid == account && (info.st_mode & 077) == 0 : OnlyTheirs(info, account);
  if (!sound) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    problem = path + " is not this account's private folder (owner " + std::to_string(info.st_uid) +
              ", mode " + mode + ")";
    return {};
  }
  return folder;
}

// The chain of folders below `base`, the last the lock folder itself.
TLockFolder OpenChain(uid_t account, const std::string& base, const std::vector<std::string>& names,
                      bool& baseUnusable) {
  TLockFolder result;
  baseUnusable = false;
  TUniqueFd level = OpenTrusted(base, O_RDONLY | O_DIRECTORY);
  struct stat info {};
  if (!level || ::fstat(level.Get(), &info) != 0) {
    baseUnusable = true;
    result.Problem = "cannot open " + base + " (" + Reason(GetLastError()) + ")";
    return result;
  }
  if (!OnlyTheirs(info, account)) {
    result.Problem = base + " can be written by other accounts";
    return result;
  }
  std::string path = base;
  for (std::size_t i = 0; i < names.size(); ++i) {
    path += (path.ends_with('/') ? "" : "/") + names[i];
    int makeError = 0;
    TUniqueFd next =
        OpenLevel(level.Get(), path, names[i], account, i + 1 == names.size(), result.Problem, makeError);
    if (!next) {
      // A home the account cannot write (a service account's "/" or a
      // read-only one) holds nothing: the shared place is used instead.
      baseUnusable = i == 0 && (makeError == EACCES || makeError == EPERM || makeError == EROFS);
      return result;
    }
    level = std::move(next);
  }
  result.Folder = std::move(level);
  return result;
}

}  // namespace

TLockFolder OpenLockFolder(uid_t account, const std::string& home, const std::string& sharedParent) {
  bool unusable = false;
  if (account == 0) return OpenChain(0, "/run", {"tarnivox-backup"}, unusable);
  if (!home.empty() && home.front() == '/') {
    TLockFolder inHome = OpenChain(account, home, {".local", "state", "tarnivox-backup"}, unusable);
    if (inHome.Folder || !unusable) return inHome;
  }
  TLockFolder shared =
      OpenChain(account, sharedParent, {"tarnivox-backup-" + std::to_string(account)}, unusable);
  return shared;
}

std::string AccountHome(uid_t account) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return found->pw_dir;
}

}  // namespace platform::posix

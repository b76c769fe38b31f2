#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/LockFolder.h"
#include "platform/posix/TrustedOpen.h"

// The lock is not taken on the folders themselves: every account can open a
// folder it can see, "/" above all, and so could hold a conflicting flock on
// it for ever and stall every run into anything below. It is taken on lock
// files that only the running account (or root) can open or make: one per
// folder level, named after the level's device and inode so that two
// spellings of one folder meet, in a folder the account owns and only it can
// write (LockFolder.h says where). Runs of two accounts therefore do not see each other's locks; an
// account can keep out only its own runs, which it could stop anyway.

namespace platform {

namespace {

std::string LockFileName(const struct stat& level) {
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx.lock", static_cast<unsigned long long>(level.st_dev),
                static_cast<unsigned long long>(level.st_ino));
  return name;
}

bool NamesFile(int lockFolder, const std::string& name, int file) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(lockFolder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(file, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Locks the level's lock file without waiting. A run that gives a lock file
// back while no other holds it removes it (see THeld), so a file may have
// lost its name between its opening and its locking here: a lock on it
// would keep nobody out, so it is taken again on the file now there. Each
// such retry means another run has moved on; past many, the caller waits and
// tries again, as for a busy lock (never unlocked: that would let two runs
// in).
//
// A run giving a level back takes it alone for a moment to remove its file
// (THeld), which a run taking the level just then finds busy although no
// run holds it. So a busy level is looked at again for up to a tenth of a
// second: a file removed meanwhile is opened anew; one still named after
// that is held by a run. The moment is microseconds, unless the system puts
// the giving run aside in it, on a loaded machine for milliseconds; a level
// that is truly busy costs its run the tenth of a second before it waits.
TFolderLock::Result LockLevel(int lockFolder, const std::string& name, int mode, posix::TUniqueFd& held) {
  constexpr int kBusyLooks = 500;
  constexpr auto kBusyPause = std::chrono::microseconds(200);
  int busyLooks = 0;
  for (int attempt = 0; attempt < kBusyLooks + 100; ++attempt) {
    posix::TUniqueFd file(
        ::openat(lockFolder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat opened {};
    if (!file || ::fstat(file.Get(), &opened) != 0) {
      SetLastError(errno);
      return TFolderLock::Result::kUnavailable;
    }
    if (!S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
      SetLastError(EPERM);
      return TFolderLock::Result::kUnavailable;
    }
    if (::flock(file.Get(), mode | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK && ++busyLooks < kBusyLooks) {
        std::this_thread::sleep_for(kBusyPause);
        continue;
      }
      SetLastError(error);
      return error == EWOULDBLOCK ? TFolderLock::Result::kBusy : TFolderLock::Result::kUnavailable;
    }
    if (NamesFile(lockFolder, name, file.Get())) {
      held = std::move(file);
      return TFolderLock::Result::kLocked;
    }
  }
  SetLastError(EWOULDBLOCK);
  return TFolderLock::Result::kBusy;
}

}  // namespace

// The lock files of the locked levels, from the top down; the last one
// exclusively. A level's file that no other run holds is removed as it is
// given back, so that the lock folder keeps only the files of runs in
// progress: only a holder of the exclusive lock may remove a file, and every
// run checks after locking that its file still has its name.
struct TFolderLock::THeld {
  posix::TUniqueFd folder;
  std::vector<std::pair<std::string, posix::TUniqueFd>> levels;

  ~THeld() {
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
      const int file = level->second.Get();
      if (::flock(file, LOCK_EX | LOCK_NB) == 0 && NamesFile(folder.Get(), level->first, file))
        ::unlinkat(folder.Get(), level->first.c_str(), 0);
    }
  }
};

TFolderLock::TFolderLock() = default;
TFolderLock::~TFolderLock() { Unlock(); }

void TFolderLock::Unlock() { held_.reset(); }

TFolderLock::Result TFolderLock::TryLock(std::u16string_view folder) {
  Unlock();
  problem_.clear();
  std::string path = ToNative(folder);
  if (path.empty() || path.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
      problem_ = u"no current folder (" + SysErrorMessage(errno) + u")";
      return Result::kUnavailable;
    }
    path = std::string(cwd) + "/" + path;
    ::free(cwd);
  }

  // Each level opened from the one above, under the link rule, down to the
  // deepest that exists; what identifies it is its device and inode.
  std::vector<struct stat> levels(1);
  posix::TUniqueFd level(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!level || ::fstat(level.Get(), &levels.back()) != 0) {
    problem_ = u"cannot open / (" + SysErrorMessage(errno) + u")";
    return Result::kUnavailable;
  }
  for (std::size_t start = 1; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    posix::TUniqueFd next = posix::OpenTrustedAt(level.Get(), name, O_RDONLY | O_DIRECTORY);
    struct stat info {};
    if (!next || ::fstat(next.Get(), &info) != 0) break;
    levels.push_back(info);
    level = std::move(next);
  }

  // Only the levels on the file system of the deepest one: a run makes its
  // folders there and nowhere above a mount point.
  std::size_t first = levels.size() - 1;
  while (first > 0 && levels[first - 1].st_dev == levels.back().st_dev) --first;

  auto held = std::make_unique<THeld>();
  const uid_t self = ::geteuid();
  posix::TLockFolder place = posix::OpenLockFolder(self, self == 0 ? "" : posix::AccountHome(self), "/tmp");
  if (!place.Folder) {
    problem_ = FromNative(place.Problem);
    return Result::kUnavailable;
  }
  held->folder = std::move(place.Folder);
  // Top down, so that two runs never hold parts of each other's locks for
  // long; a busy part gives everything back at once.
  for (std::size_t i = first; i < levels.size(); ++i) {
    std::string name = LockFileName(levels[i]);
    posix::TUniqueFd taken;
    const Result result =
        LockLevel(held->folder.Get(), name, i + 1 == levels.size() ? LOCK_EX : LOCK_SH, taken);
    if (result == Result::kUnavailable)
      problem_ = u"cannot lock " + FromNative(name) + u" (" + SysErrorMessage(GetLastError()) + u")";
    if (result != Result::kLocked) return result;
    held->levels.emplace_back(std::move(name), std::move(taken));
  }
  held_ = std::move(held);
  return Result::kLocked;
}

}  // namespace platform

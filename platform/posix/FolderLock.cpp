#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/TrustedOpen.h"

namespace platform {

// The locked folders, from the top down; the last one exclusively.
struct TFolderLock::THeld {
  std::vector<posix::UniqueFd> levels;
};

TFolderLock::TFolderLock() = default;
TFolderLock::~TFolderLock() { Unlock(); }

void TFolderLock::Unlock() { held_.reset(); }

TFolderLock::Result TFolderLock::TryLock(std::u16string_view folder) {
  Unlock();
  std::string path = ToNative(folder);
  // Two spellings of one destination must meet at the same folders.
  if (path.empty() || path.front() != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return Result::kUnavailable;
    path = std::string(cwd) + "/" + path;
    ::free(cwd);
  }

  // Each level opened from the one above, under the link rule, down to the
  // deepest that exists.
  std::vector<posix::UniqueFd> levels;
  levels.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!levels.back()) return Result::kUnavailable;
  for (std::size_t start = 1; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    posix::UniqueFd next = posix::OpenTrustedAt(levels.back().Get(), name, O_RDONLY | O_DIRECTORY);
    if (!next) break;
    levels.push_back(std::move(next));
  }

  // Only the levels on the file system of the deepest one: a run makes its
  // folders there and nowhere above a mount point. This also keeps the
  // system's own folders ("/" above all), which every account can open and
  // lock, out of a run's way when its destination is a disk of its own.
  std::size_t first = levels.size() - 1;
  struct stat deepest {};
  if (::fstat(levels.back().Get(), &deepest) != 0) return Result::kUnavailable;
  for (struct stat above{}; first > 0; --first) {
    if (::fstat(levels[first - 1].Get(), &above) != 0 || above.st_dev != deepest.st_dev) break;
  }

  // Top down, so that two runs never hold parts of each other's locks for
  // long; a busy part gives everything back at once.
  for (std::size_t i = first; i < levels.size(); ++i) {
    const int mode = i + 1 == levels.size() ? LOCK_EX : LOCK_SH;
    if (::flock(levels[i].Get(), mode | LOCK_NB) != 0) {
      const int error = errno;
      SetLastError(error);
      return error == EWOULDBLOCK ? Result::kBusy : Result::kUnavailable;
    }
  }
  held_ = std::make_unique<THeld>();
  held_->levels.assign(std::make_move_iterator(levels.begin() + static_cast<std::ptrdiff_t>(first)),
                       std::make_move_iterator(levels.end()));
  return Result::kLocked;
}

}  // namespace platform

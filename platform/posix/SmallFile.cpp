#include "platform/SmallFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/TrustedOpen.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

bool Fail(int error) {
  SetLastError(error);
  return false;
}

// A name no other writer picks: the target's, hidden, with a random part.
std::string TemporaryName(const std::string& name) {
  unsigned long long random = 0;
  if (::getrandom(&random, sizeof random, 0) != sizeof random)
    random =
        static_cast<unsigned long long>(::getpid()) << 20 ^ static_cast<unsigned long long>(::time(nullptr));
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", random);
  return "." + name + suffix;
}

// Whether replacing the name can only mean replacing a file: nothing there,
// a regular file, or a link that leads to nothing or to a regular file on the
// folder's own file system. A device, fifo or socket would be destroyed for
// every other user of it (a root run with /dev/null named), and a link into
// another file system (/dev/stdout, /proc/self/fd/1) names a stream or a
// file that is not the folder's to replace; those are refused and left. A
// swap after this look can only put the swapper's own name under the rename:
// the rename never reaches what a link leads to.
bool MayReplace(int folder, const std::string& name) {
  struct stat at {};
  if (::fstatat(folder, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT || Fail(errno);
  if (S_ISREG(at.st_mode)) return true;
  if (S_ISDIR(at.st_mode)) return Fail(EISDIR);
  if (!S_ISLNK(at.st_mode)) return Fail(kErrorNotRegularFile);
  struct stat target {};
  if (::fstatat(folder, name.c_str(), &target, 0) != 0)
    return errno == ENOENT || errno == ELOOP || Fail(errno);
  if (S_ISDIR(target.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(target.st_mode)) return Fail(kErrorNotRegularFile);
  struct stat here {};
  if (::fstat(folder, &here) != 0) return Fail(errno);
  return target.st_dev == here.st_dev || Fail(EXDEV);
}

}  // namespace

TStatus ReadSmallFile(std::u16string_view path, std::size_t limit, std::string& content) {
  content.clear();
  const posix::TUniqueFd file = posix::OpenRegularTrusted(ToNative(path), O_RDONLY);
  if (!file) return TStatus::FromLast(false);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return TStatus::FromLast(Fail(errno));
  if (static_cast<unsigned long long>(info.st_size) > limit) return TStatus::FromLast(Fail(EFBIG));
  char buffer[4096];
  for (;;) {
    const ssize_t got = posix::ReadSome(file.Get(), buffer, sizeof buffer);
    if (got < 0) return TStatus::FromLast(Fail(errno));
    if (got == 0) return {};
    content.append(buffer, static_cast<std::size_t>(got));
    // It may have grown since it was looked at.
    if (content.size() > limit) return TStatus::FromLast(Fail(EFBIG));
  }
}

TStatus ReplaceSmallFile(std::u16string_view path, std::string_view content) {
  std::string name;
  const posix::TUniqueFd folderPath = posix::OpenParentTrusted(ToNative(path), name);
  if (!folderPath) return TStatus::FromLast(false);
  const posix::TUniqueFd folder(::openat(folderPath.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return TStatus::FromLast(Fail(errno));
  if (!MayReplace(folder.Get(), name)) return TStatus::FromLast(false);
  const std::string temporary = TemporaryName(name);
  posix::TUniqueFd file(
      ::openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return TStatus::FromLast(Fail(errno));
  bool written = posix::WriteAll(file.Get(), content) && ::fsync(file.Get()) == 0;
  int error = written ? 0 : errno;
  if (!file.Close() && written) {
    written = false;
    error = errno;
  }
  if (written && ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlinkat(folder.Get(), temporary.c_str(), 0);
    return TStatus::FromLast(Fail(error));
  }
  // The rename reaches the disk with the folder.
  ::fsync(folder.Get());
  return {};
}

}  // namespace platform

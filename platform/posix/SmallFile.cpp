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

}  // namespace

bool ReadSmallFile(std::u16string_view path, std::size_t limit, std::string& content) {
  content.clear();
  const posix::TUniqueFd file = posix::OpenRegularTrusted(ToNative(path), O_RDONLY);
  if (!file) return false;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return Fail(errno);
  if (static_cast<unsigned long long>(info.st_size) > limit) return Fail(EFBIG);
  char buffer[4096];
  for (;;) {
    const ssize_t got = posix::ReadSome(file.Get(), buffer, sizeof buffer);
    if (got < 0) return Fail(errno);
    if (got == 0) return true;
    content.append(buffer, static_cast<std::size_t>(got));
    // It may have grown since it was looked at.
    if (content.size() > limit) return Fail(EFBIG);
  }
}

bool ReplaceSmallFile(std::u16string_view path, std::string_view content) {
  std::string name;
  const posix::TUniqueFd folderPath = posix::OpenParentTrusted(ToNative(path), name);
  if (!folderPath) return false;
  const posix::TUniqueFd folder(::openat(folderPath.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return Fail(errno);
  const std::string temporary = TemporaryName(name);
  posix::TUniqueFd file(
      ::openat(folder.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return Fail(errno);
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
    return Fail(error);
  }
  // The rename reaches the disk with the folder.
  ::fsync(folder.Get());
  return true;
}

}  // namespace platform

#include "platform/posix/TrustedOpen.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"

namespace platform::posix {

namespace {

constexpr int kMaxLinks = 40;  // what the kernel itself allows in one lookup

// Set once the kernel or a sandbox refuses openat2; every later open walks.
std::atomic<bool> openat2Refused{false};

TUniqueFd Fail(int error) {
  SetLastError(error);
  return TUniqueFd();
}

// One call that opens the path if no link at all lies on it: the common case
// costs no more than a plain open.
int OpenWithoutLinks(int folder, const std::string& path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  // openat2 refuses a mode that nothing would use.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
}

// Pushes the path's components so that the first one ends up on top.
void PushComponents(std::vector<std::string>& pending, std::string_view path) {
  const std::size_t firstNew = pending.size();
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") pending.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstNew), pending.end());
}

bool ReadLinkTarget(int link, std::string& target) {
  target.assign(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return true;
    }
    target.resize(target.size() * 2);
  }
}

// The lookup the kernel would make, one component at a time, so that each
// link met can be judged by its owner before it is followed. Each component
// is opened without following it and the link is read through that same
// handle, so what is judged is what is followed.
TUniqueFd WalkJudgingLinks(int folder, const std::string& path, int flags, mode_t mode) {
  const bool followLast = (flags & O_NOFOLLOW) == 0;
  std::vector<std::string> pending;
  PushComponents(pending, path);
  TUniqueFd current;
  auto base = [&] { return current ? current.Get() : folder; };
  auto restartAtRoot = [&] {
    current.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return static_cast<bool>(current);
  };
  if (path.front() == '/' && !restartAtRoot()) return Fail(errno);
  if (pending.empty()) pending.emplace_back(".");

  int linksFollowed = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();

    TUniqueFd next;
    int lastError = 0;  // why the last component did not open as asked
    if (last) {
      next.Reset(::openat(base(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!next) {
        // A link in the last place refuses O_NOFOLLOW with ELOOP, or with
        // ENOTDIR when a folder is asked for (and O_CREAT with O_EXCL with
        // EEXIST, which stands).
        lastError = errno;
        const bool mayBeLink = lastError == ELOOP || (lastError == ENOTDIR && (flags & O_DIRECTORY) != 0);
        if (!mayBeLink || !followLast) return Fail(lastError);
        next.Reset(::openat(base(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return Fail(errno);
      } else if ((flags & O_PATH) == 0 || !followLast) {
        return next;  // opened, and a link cannot be opened this way
      }
    } else {
      next.Reset(::openat(base(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!next) return Fail(errno);
    }

    struct stat info {};
    if (::fstat(next.Get(), &info) != 0) return Fail(errno);
    if (!S_ISLNK(info.st_mode)) {
      if (lastError == ENOTDIR) return Fail(ENOTDIR);  // not a folder, and no link to one
      if (!last || (flags & O_PATH) != 0) {
        current = std::move(next);
        if (last) return current;
        continue;
      }
      // The link in the last place was replaced meanwhile: look again, a
      // bounded number of times.
      if (++linksFollowed > kMaxLinks) return Fail(ELOOP);
      pending.push_back(name);
      continue;
    }
    if (!IsTrustedLinkOwner(info.st_uid)) return Fail(kErrorLinkNotFollowed);
    if (++linksFollowed > kMaxLinks) return Fail(ELOOP);
    std::string target;
    if (!ReadLinkTarget(next.Get(), target)) return Fail(errno);
    if (target.empty()) return Fail(ENOENT);
    if (target.front() == '/' && !restartAtRoot()) return Fail(errno);
    const std::size_t before = pending.size();
    PushComponents(pending, target);
    if (pending.size() == before) pending.emplace_back(".");  // a link to "/" or "."
  }
  return Fail(ENOENT);  // not reached: the last component always returns
}

}  // namespace

bool IsTrustedLinkOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

TUniqueFd OpenTrustedAt(int folder, const std::string& path, int flags, mode_t mode) {
  // A NUL would silently cut the name and open another file.
  if (path.empty()) return Fail(ENOENT);
  if (path.find('\0') != std::string::npos) return Fail(EINVAL);
  flags |= O_CLOEXEC;
  if (!openat2Refused.load(std::memory_order_relaxed)) {
    const int fd = OpenWithoutLinks(folder, path, flags, mode);
    if (fd >= 0) return TUniqueFd(fd);
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
      openat2Refused.store(true, std::memory_order_relaxed);
    } else if (errno != ELOOP && !(errno == ENOTDIR && (flags & O_DIRECTORY) != 0)) {
      return Fail(errno);  // no link in the way: the answer stands
    }
  }
  return WalkJudgingLinks(folder, path, flags, mode);
}

TUniqueFd OpenTrusted(const std::string& path, int flags, mode_t mode) {
  return OpenTrustedAt(AT_FDCWD, path, flags, mode);
}

namespace {

TUniqueFd RegularOnly(TUniqueFd fd, int flags) {
  if (!fd) {
    // A fifo that no one reads, or a socket, refuses a non-blocking open so.
    if (GetLastError() == ENXIO) SetLastError(kErrorNotRegularFile);
    return fd;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Fail(errno);
  if (!S_ISREG(info.st_mode)) return Fail(kErrorNotRegularFile);
  if ((flags & O_NONBLOCK) == 0) {
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return Fail(errno);
  }
  return fd;
}

}  // namespace

TUniqueFd OpenRegularTrusted(const std::string& path, int flags, mode_t mode) {
  return RegularOnly(OpenTrusted(path, flags | O_NONBLOCK, mode), flags);
}

TUniqueFd OpenRegular(const std::string& path, int flags, mode_t mode) {
  TUniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  if (!fd) SetLastError(errno);
  return RegularOnly(std::move(fd), flags);
}

bool StatTrusted(const std::string& path, struct stat& info) {
  const TUniqueFd fd = OpenTrusted(path, O_PATH);
  if (!fd) return false;
  if (::fstat(fd.Get(), &info) == 0) return true;
  SetLastError(errno);
  return false;
}

TUniqueFd OpenParentTrusted(const std::string& path, std::string& name) {
  const std::size_t slash = path.rfind('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash == std::string::npos) return OpenTrusted(".", O_PATH | O_DIRECTORY);
  return OpenTrusted(slash == 0 ? std::string("/") : path.substr(0, slash), O_PATH | O_DIRECTORY);
}

}  // namespace platform::posix

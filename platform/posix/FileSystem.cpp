#include "platform/FileSystem.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform {

namespace {

constexpr std::u16string_view kTemporarySuffix = u".tvxpart";
constexpr std::size_t kNameMax = 255;  // bytes in one name, on every file system we target

bool Fail(int error) {
  SetLastError(error);
  return false;
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes and reports what close said: on network file systems a late write
  // error only shows here.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// The temporary name beside the destination: ".<name>.tvxpart". A name so
// long that the temporary one would not fit is shortened and given a hash of
// the whole name, so each destination keeps one temporary name of its own.
std::string TemporaryPathFor(const std::string& destination) {
  std::size_t slash = destination.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = destination.substr(nameStart);
  const std::string suffix = ToNative(kTemporarySuffix);
  if (1 + name.size() + suffix.size() > kNameMax) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char byte : name) hash = (hash ^ byte) * 1099511628211ull;
    char hashText[18];
    std::snprintf(hashText, sizeof hashText, "~%016llx", static_cast<unsigned long long>(hash));
    name.resize(kNameMax - 1 - suffix.size() - 17);
    name += hashText;
  }
  return destination.substr(0, nameStart) + "." + name + suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens and locks the temporary file, emptied. A live copier of the same file
// holds the lock: its file is left alone (EBUSY). A file left by a killed
// copier is taken over and emptied. The lock only counts while the name still
// leads to the locked file, since a finished copier renames it away.
bool OpenTemporary(const std::string& path, UniqueFd& fd) {
  // The usual case: no temporary there. A file this call created can only
  // have been renamed away by a copier that locked it first, and then our
  // lock fails; so it needs neither the identity check nor emptying.
  fd.Reset(open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd) {
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return true;
    fd.Reset();
    return Fail(errno == EWOULDBLOCK ? EBUSY : errno);
  }
  if (errno != EEXIST) return Fail(errno);

  for (int attempt = 0; attempt < 3; ++attempt) {
    fd.Reset(open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return Fail(errno);
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      int error = errno == EWOULDBLOCK ? EBUSY : errno;
      fd.Reset();
      return Fail(error);
    }
    struct stat opened {};
    struct stat named {};
    if (fstat(fd.Get(), &opened) != 0) return Fail(errno);
    if (stat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
      if (ftruncate(fd.Get(), 0) == 0) return true;
      int error = errno;
      unlink(path.c_str());
      return Fail(error);
    }
  }
  fd.Reset();
  return Fail(EBUSY);
}

bool CopyByReadWrite(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return Fail(errno);
      }
      done += put;
    }
  }
}

// Moves the data in the kernel, which also shares blocks where the file system
// can; falls back to read and write where the kernel cannot. The size the
// source had when it was opened ends the copy without one more call to find
// the end; a file still growing is copied as it was then, with the time it
// had then, so the next run sees it newer and copies it again.
bool CopyData(int in, int out, off_t size) {
  off_t copied = 0;
  while (copied < size) {
    ssize_t moved = copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
    if (moved > 0) {
      copied += moved;
      continue;
    }
    if (moved == 0) break;  // shrank meanwhile, or a pseudo file: read settles it
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
    return Fail(errno);
  }
  // Some pseudo files report a size of 0 but have data; read settles those
  // too (and costs one call for a truly empty file).
  return copied == size && size > 0 ? true : CopyByReadWrite(in, out);
}

// True when nothing is at `path`; otherwise false with EISDIR or EEXIST for
// what is there, or the error that kept us from looking.
bool Absent(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return Fail(S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
  return errno == ENOENT || Fail(errno);
}

// Fails with EISDIR or EEXIST when something is at `path`, else with `error`.
bool FailIfPresent(const std::string& path, int error) { return Absent(path) && Fail(error); }

// Moves the finished temporary file to the destination's name. Unless
// replacing, the rename itself refuses an existing destination; a file
// system that cannot do that gets a look first.
bool PutInPlace(const std::string& temporary, const std::string& destination, bool replace) {
  if (!replace) {
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int error = errno;
    if (error == EEXIST) return FailIfPresent(destination, EEXIST);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return Fail(error);
    if (!Absent(destination)) return false;
  }
  return rename(temporary.c_str(), destination.c_str()) == 0 || Fail(errno);
}

// The data, mode bits and times of the source, into `out`.
// No fsync: the temporary file protects against a killed process, not
// against a power loss, and a sync per file would cost the run most of its
// speed. Set-user and set-group bits are not carried: the copy belongs to
// whoever runs the backup, and would otherwise run with that user's rights.
bool WriteCopy(int in, int out, const struct stat& sourceInfo) {
  const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
  return CopyData(in, out, sourceInfo.st_size) && (fchmod(out, sourceInfo.st_mode & 0777) == 0 || Fail(errno)) &&
         (futimens(out, times) == 0 || Fail(errno));
}

// File systems on which close reports no late write error, so that a file may
// be named before it is closed.
bool ClosesWithoutLateErrors(int fd) {
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

enum class Outcome { kDone, kFailed, kUnavailable };

// A copy to a destination that must not exist yet: the data go to a file
// without a name in the destination's folder, which is linked to the
// destination's name once complete. Like the temporary file and rename it
// never shows a partial file, and a killed copy leaves nothing behind; it
// costs the folder one new entry instead of a temporary one and a rename, and
// needs no lock, since no other copier can reach the file. kUnavailable
// where the route does not apply (the source is then read again by the
// caller, whose named route gives the final answer).
Outcome CopyToUnnamed(int in, const struct stat& sourceInfo, const std::string& to, const std::string& temporary) {
  // A temporary file of the named route belongs to a copier of the same file:
  // a live one, whose lock must be respected, or a killed one, whose leftover
  // is taken over and so cleared away.
  if (access(temporary.c_str(), F_OK) == 0 || errno != ENOENT) return Outcome::kUnavailable;
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
  UniqueFd out(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!out || !ClosesWithoutLateErrors(out.Get())) return Outcome::kUnavailable;
  if (!WriteCopy(in, out.Get(), sourceInfo)) return Outcome::kFailed;  // no name given: nothing to remove

  char outPath[40];
  std::snprintf(outPath, sizeof outPath, "/proc/self/fd/%d", out.Get());
  if (linkat(AT_FDCWD, outPath, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST) return Outcome::kUnavailable;  // e.g. no /proc
    FailIfPresent(to, EEXIST);
    return Outcome::kFailed;
  }
  if (out.Close()) return Outcome::kDone;
  const int error = errno;
  unlink(to.c_str());
  Fail(error);
  return Outcome::kFailed;
}

}  // namespace

bool DirectoryExists(std::u16string_view path) {
  struct stat st {};
  if (stat(ToNative(path).c_str(), &st) != 0) return Fail(errno);
  return S_ISDIR(st.st_mode) || Fail(ENOTDIR);
}

bool FileExists(std::u16string_view path) {
  struct stat st {};
  if (stat(ToNative(path).c_str(), &st) != 0) return Fail(errno);
  return !S_ISDIR(st.st_mode) || Fail(EISDIR);
}

bool GetFileInfo(std::u16string_view path, TFileInfo& info) {
  struct stat st {};
  if (stat(ToNative(path).c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.LastWriteTime = st.st_mtim;
  return true;
}

bool DeleteFile(std::u16string_view path) { return unlink(ToNative(path).c_str()) == 0 || Fail(errno); }

bool ForceDirectories(std::u16string_view path) {
  std::string native = ToNative(path);
  if (native.empty()) return Fail(ENOENT);
  std::size_t end = 0;
  while (end < native.size()) {
    end = native.find('/', end + 1);
    if (end == std::string::npos) end = native.size();
    if (native[end - 1] == '/') continue;  // the root, or a doubled separator
    std::string level = native.substr(0, end);
    if (mkdir(level.c_str(), 0777) == 0) continue;
    int error = errno;
    struct stat st {};
    if (stat(level.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return Fail(ENOTDIR);
    }
    return Fail(error);
  }
  return true;
}

bool CopyFile(std::u16string_view source, std::u16string_view destination, bool failIfExists) {
  const std::string from = ToNative(source);
  const std::string to = ToNative(destination);
  if (to.empty() || to.back() == '/') return Fail(EISDIR);

  // Non-blocking, so that a fifo among the sources cannot hang the run; only
  // regular files are copied, and for them the flag changes nothing.
  UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in) return Fail(errno);
  struct stat sourceInfo {};
  if (fstat(in.Get(), &sourceInfo) != 0) return Fail(errno);
  if (S_ISDIR(sourceInfo.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(sourceInfo.st_mode)) return Fail(EINVAL);

  const std::string temporary = TemporaryPathFor(to);
  // A copy that must not replace anything needs no look at the destination
  // beforehand: the link or rename that names it refuses an existing one by
  // itself, and atomically.
  if (failIfExists) {
    switch (CopyToUnnamed(in.Get(), sourceInfo, to, temporary)) {
      case Outcome::kDone:
        return true;
      case Outcome::kFailed:
        return false;
      case Outcome::kUnavailable:
        if (lseek(in.Get(), 0, SEEK_SET) != 0) return Fail(errno);
        break;
    }
  } else {
    struct stat destinationInfo {};
    if (stat(to.c_str(), &destinationInfo) == 0) {
      if (S_ISDIR(destinationInfo.st_mode)) return Fail(EISDIR);
      // The rename would replace a read-only file regardless of its mode, and
      // for root even a write would; callers rely on the refusal.
      if ((destinationInfo.st_mode & S_IWUSR) == 0) return Fail(EACCES);
    } else if (errno != ENOENT) {
      return Fail(errno);
    }
  }

  UniqueFd out;
  if (!OpenTemporary(temporary, out)) {
    // An existing destination is the better reason, as it was before the
    // temporary file was tried.
    return failIfExists ? FailIfPresent(to, GetLastError()) : false;
  }

  bool done = WriteCopy(in.Get(), out.Get(), sourceInfo);
  // The lock must outlive the close (which reports late write errors) until
  // the rename has taken the file away from the temporary name.
  UniqueFd lockHolder;
  if (done) {
    lockHolder.Reset(dup(out.Get()));
    done = (lockHolder || Fail(errno)) && (out.Close() || Fail(errno)) &&
           PutInPlace(temporary, to, !failIfExists);
    if (done) return true;
  }
  int error = GetLastError();
  unlink(temporary.c_str());  // still locked by us, so no other copier's file
  return Fail(error);
}

bool IsCopyTemporaryName(std::u16string_view name) {
  return name.starts_with(u'.') && name.ends_with(kTemporarySuffix);
}

}  // namespace platform

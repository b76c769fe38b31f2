#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessPriority.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/common/CopyRules.h"
#include "platform/posix/FdIo.h"
#include "platform/posix/FolderState.h"
#include "platform/posix/LookAtName.h"
#include "platform/posix/TrustedOpen.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

using posix::TUniqueFd;

namespace {

bool Fail(int error) {
  SetLastError(error);
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a file this account made for itself may be written into: a regular
// file with no second name (a hard link planted at the temporary name would
// otherwise have its other name, outside the destination, rewritten).
bool IsOwnPrivateFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

// Whether the name in the folder still leads to the opened file: a finished
// copier renames its temporary away, so a lock only counts while it does.
bool NameLeadsTo(int folder, const std::string& name, int fd, struct stat& opened, bool lookupIsFresh) {
  struct stat named {};
  return posix::LookAtOpened(fd, opened, lookupIsFresh) &&
         posix::LookAtName(folder, name.c_str(), named, lookupIsFresh) && SameFile(opened, named);
}

// Opens and locks the temporary file, emptied. A live copier of the same file
// holds the lock: its file is left alone (EBUSY). A file left by a killed
// copier is taken over when it is our own private file, and removed when it
// is anything else. `alone`: no other copier works in the folder, so a file
// made afresh there is ours as it stands, and is neither locked nor looked at
// again (on a network share the look costs two round trips per copy).
bool OpenTemporary(int folder, const std::string& name, TUniqueFd& fd, bool lookupIsFresh, bool alone) {
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;  // a fifo swapped in cannot hang us
  for (int attempt = 0; attempt < 4; ++attempt) {
    fd.Reset(::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
    if (fd && alone) return true;
    if (!fd) {
      if (errno != EEXIST) return Fail(errno);
      struct stat existing {};
      if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return Fail(errno);
      }
      if (!IsOwnPrivateFile(existing)) {
        // An empty folder goes too; one with anything in it is not ours to
        // clear, and the caller moves on to another name (EISDIR).
        const bool isFolder = S_ISDIR(existing.st_mode);
        if (::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
          return Fail(isFolder ? EISDIR : errno);
        continue;
      }
      fd.Reset(::openat(folder, name.c_str(), kFlags));
      if (!fd) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) continue;  // replaced meanwhile: look again
        return Fail(errno);
      }
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno == EWOULDBLOCK ? EBUSY : errno;
      fd.Reset();
      return Fail(error);
    }
    // Checked after locking, for a fresh file too: it may have been renamed
    // into place by another copier that locked it first, or replaced.
    struct stat opened {};
    if (!NameLeadsTo(folder, name, fd.Get(), opened, lookupIsFresh) || !IsOwnPrivateFile(opened)) {
      fd.Reset();
      continue;
    }
    if (opened.st_size == 0 || ::ftruncate(fd.Get(), 0) == 0) return true;
    const int error = errno;
    ::unlinkat(folder, name.c_str(), 0);
    return Fail(error);
  }
  fd.Reset();
  return Fail(EBUSY);
}

// Reads until `remaining` bytes are copied, or to the end when it is
// negative: a recording that grows faster than it is read would otherwise
// never end its copy.
bool CopyByReadWrite(int in, int out, off_t remaining) {
  // No larger than the file: a megabyte cleared for every small recording
  // cost more than copying it.
  constexpr off_t kBufferBytes = 1 << 20;
  std::vector<char> buffer(
      static_cast<std::size_t>(remaining > 0 ? std::min(remaining, kBufferBytes) : kBufferBytes));
  while (remaining != 0) {
    const std::size_t want =
        remaining < 0 ? buffer.size() : std::min(buffer.size(), static_cast<std::size_t>(remaining));
    const ssize_t got = posix::ReadSome(in, buffer.data(), want);
    if (got < 0) return Fail(errno);
    if (got == 0) return true;
    if (remaining > 0) remaining -= got;
    if (!posix::WriteAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
      return Fail(errno);
  }
  return true;
}

// A large copy is written out to the disk piece by piece as it is made, by
// the copying thread itself: its writes then carry the run's own I/O
// priority (background mode's idle class), and no more than two pieces wait
// in memory. Left to the day folder's flush, gigabytes of recordings went to
// the disk in one burst at the kernel's priority, and a recorder writing to
// the same disk waited behind them long enough to lose audio.
constexpr off_t kWriteBehindPiece = off_t{8} << 20;

// Starts writing out the piece just copied and waits for the one before it.
// Advisory: what it cannot do, the folder's flush still does.
void WriteBehind(int out, off_t pieceStart, off_t pieceEnd, off_t previousStart) {
  ::sync_file_range(out, pieceStart, pieceEnd - pieceStart, SYNC_FILE_RANGE_WRITE);
  if (previousStart < pieceStart) {
    ::sync_file_range(out, previousStart, pieceStart - previousStart,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
}

// In background mode a copy also leaves the disk to others: its pieces are
// smaller, each is on the disk before the next is made, and the copy then
// rests as long as making and writing the piece took. A recorder's
// fdatasync waits for the copy data its file system's journal holds (ext4
// commits data with the journal), whatever that data's I/O class: with
// this, that is never more than one piece, and the copy has the disk at
// most half the time.
constexpr off_t kBackgroundPiece = off_t{2} << 20;

void WriteOutAndRest(int out, off_t pieceStart, off_t pieceEnd, std::chrono::steady_clock::time_point begun) {
  ::sync_file_range(out, pieceStart, pieceEnd - pieceStart,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  std::this_thread::sleep_for(std::chrono::steady_clock::now() - begun);
}

// Moves the data in the kernel, which also shares blocks where the file system
// can; falls back to read and write where the kernel cannot. The size the
// source had when it was opened ends the copy: without one more call to find
// the end, and without chasing a file that keeps growing.
bool CopyData(int in, int out, off_t size, TCopyPacing pacing) {
  const bool background = pacing == TCopyPacing::kBackground;
  const off_t piece = background ? kBackgroundPiece : kWriteBehindPiece;
  const bool writeBehind = size >= piece;
  off_t copied = 0;
  off_t pieceStart = 0;
  off_t previousStart = 0;
  auto pieceBegun = std::chrono::steady_clock::now();
  while (copied < size) {
    const off_t want = writeBehind ? std::min(size - copied, pieceStart + piece - copied) : size - copied;
    ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(want), 0);
    if (moved > 0) {
      copied += moved;
      if (writeBehind && (copied - pieceStart >= piece || copied == size)) {
        if (background)
          WriteOutAndRest(out, pieceStart, copied, pieceBegun);
        else
          WriteBehind(out, pieceStart, copied, previousStart);
        previousStart = pieceStart;
        pieceStart = copied;
        pieceBegun = std::chrono::steady_clock::now();
      }
      continue;
    }
    if (moved == 0) break;  // shrank meanwhile, or a pseudo file: read settles it
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) break;
    return Fail(errno);
  }
  if (copied == size && size > 0) return true;
  // Some pseudo files report a size of 0 but have data; read settles those
  // too (and costs one call for a truly empty file).
  return CopyByReadWrite(in, out, size > 0 ? size - copied : -1);
}

// Set-user and set-group bits are not carried: the copy belongs to whoever
// runs the backup, and would otherwise run with that user's rights.
mode_t CopyMode(const struct stat& sourceInfo) { return sourceInfo.st_mode & 0777; }

// The data, mode bits and times of the source, into `out`. Durability comes
// from one flush of the destination's file system per day folder
// (FlushFileSystem), not from a sync per file, which would cost the run most
// of its speed. `modeSet`: `out` was made with the copy's mode bits already.
bool WriteCopy(int in, int out, const struct stat& sourceInfo, const std::timespec& lookedAt,
               TCopyPacing pacing, bool modeSet = false) {
  const struct timespec times[2] = {sourceInfo.st_atim,
                                    common::CopyLastWriteTime(sourceInfo.st_mtim, lookedAt)};
  return CopyData(in, out, sourceInfo.st_size, pacing) &&
         (modeSet || ::fchmod(out, CopyMode(sourceInfo)) == 0 || Fail(errno)) &&
         (::futimens(out, times) == 0 || Fail(errno));
}

// True when nothing is at the name; otherwise false with EISDIR or EEXIST for
// what is there, or the error that kept us from looking.
bool Absent(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return Fail(S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
  return errno == ENOENT || Fail(errno);
}

// Fails with EISDIR or EEXIST when something is at the name, else with `error`.
bool FailIfPresent(int folder, const std::string& name, int error) {
  return Absent(folder, name) && Fail(error);
}

// Moves the finished temporary file to the destination's name. Unless
// replacing, the rename itself refuses an existing destination; a file
// system that cannot do that gets a look first.
bool PutInPlace(int folder, const std::string& temporary, const std::string& name, bool replace) {
  if (!replace) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int error = errno;
    if (error == EEXIST) return FailIfPresent(folder, name, EEXIST);
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return Fail(error);
    if (!Absent(folder, name)) return false;
  }
  return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 || Fail(errno);
}

// What an existing destination allows a replacing copy: nothing when it is a
// folder, a link this account may not follow, or read-only (the rename would
// replace a read-only file regardless of its mode, and for root even a write
// would; callers rely on the refusal).
bool MayReplace(int folder, const std::string& name, bool lookupIsFresh) {
  struct stat info {};
  if (!posix::LookAtName(folder, name.c_str(), info, lookupIsFresh)) return errno == ENOENT || Fail(errno);
  if (S_ISLNK(info.st_mode)) {
    if (!posix::IsTrustedLinkOwner(info.st_uid)) return Fail(kErrorLinkNotFollowed);
    const TUniqueFd target = posix::OpenTrustedAt(folder, name, O_PATH);
    if (!target) return GetLastError() == ENOENT;  // a dangling link is simply replaced
    if (::fstat(target.Get(), &info) != 0) return Fail(errno);
  }
  if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
  return (info.st_mode & S_IWUSR) != 0 || Fail(EACCES);
}

}  // namespace

// What a prepared copy holds until it is named or discarded. Every name is
// taken in the one destination folder opened under the link rule, so nothing
// is written through a link planted on the way.
struct TPreparedCopy::State {
  // Shared with the TFolder it was prepared in, and with the other copies
  // prepared there.
  std::shared_ptr<const TUniqueFd> folder;
  // What is known of the folder: what its file system lets a copy and a
  // look take, and whether it was made by this run. Such a folder holds no
  // temporary file a killed copier left, and no other copier of this
  // account works in it: another run waits for this run's folder lock.
  posix::TLookRules rules;
  bool madeByRun = false;
  std::string name;       // the destination's
  std::string temporary;  // the hidden temporary file's, beside it
  bool replace = false;   // an existing destination may be replaced
  // Named: the data wait under the temporary name, and `file`, which keeps
  // the lock on it, must stay open until the rename has taken the file away
  // from that name (or another copier could take it over and empty it); in a
  // folder the run made there is no lock to keep, and no `file`.
  // Otherwise `file` is the unnamed file, and the source stays open, to be
  // read again should the unnamed file turn out not to be linkable.
  bool named = false;
  TUniqueFd file;
  TUniqueFd source;
  struct stat sourceInfo {};
  std::timespec lookedAt{};
  TCopyPacing pacing = TCopyPacing::kFull;
  bool pending = true;  // not named yet

  ~State() {
    // Still locked by us, or in a folder the run made: no other copier's file.
    if (pending && named) ::unlinkat(folder->Get(), temporary.c_str(), 0);
  }
};

namespace {

enum class TOutcome { kDone, kFailed, kUnavailable };

// A copy to a destination that must not exist yet: the data go to a file
// without a name in the destination's folder, which is linked to the
// destination's name once complete. Like the temporary file and rename it
// never shows a partial file, and a dropped or killed copy leaves nothing
// behind; it costs the folder one new entry instead of a temporary one and a
// rename, and needs no lock, since no other copier can reach the file.
// kUnavailable where the route does not apply (the source is then read again
// for the named route, which gives the final answer).
TOutcome WriteUnnamed(TPreparedCopy::State& copy) {
  if (!copy.rules.NamesBeforeClose) return TOutcome::kUnavailable;
  const int folder = copy.folder->Get();
  // The unnamed file first: a network file system makes none, and refuses at
  // once, where a look at the temporary name would cost it a round trip. It
  // is made with the copy's mode, since nobody can reach it before it has its
  // name: that saves a change of mode, a journal write for every copy, unless
  // the umask or the folder's default ACL took bits away.
  const mode_t mode = CopyMode(copy.sourceInfo);
  TUniqueFd out(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!out) return TOutcome::kUnavailable;
  // A temporary file of the named route belongs to a copier of the same file:
  // a live one, whose lock must be respected, or a killed one, whose leftover
  // is taken over and so cleared away. A live one would hold the folder lock
  // we hold, and a folder made by this run holds no leftovers: there the
  // look, a search of a large folder for every copy, is saved.
  struct stat existing {};
  if (!copy.madeByRun &&
      (::fstatat(folder, copy.temporary.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)) {
    return TOutcome::kUnavailable;
  }
  struct stat made {};
  const bool modeSet = ::fstat(out.Get(), &made) == 0 && (made.st_mode & 07777) == mode;
  if (!WriteCopy(copy.source.Get(), out.Get(), copy.sourceInfo, copy.lookedAt, copy.pacing, modeSet))
    return TOutcome::kFailed;  // no name given: nothing to remove
  copy.file = std::move(out);
  return TOutcome::kDone;
}

// Whether linking a descriptor itself was refused (only an account that may
// search every folder can, on most kernels), so that /proc's name for it is
// taken at once.
std::atomic<bool> gLinkByDescriptorRefused{false};

// Gives the unnamed file `file` the name; errno on failure.
bool LinkDescriptor(int file, int folder, const char* name) {
  if (!gLinkByDescriptorRefused.load(std::memory_order_relaxed)) {
    if (::linkat(file, "", folder, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", file);
  if (::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW) != 0) return false;
  gLinkByDescriptorRefused.store(true, std::memory_order_relaxed);
  return true;
}

TOutcome LinkUnnamed(TPreparedCopy::State& copy) {
  const int folder = copy.folder->Get();
  if (!LinkDescriptor(copy.file.Get(), folder, copy.name.c_str())) {
    if (errno != EEXIST) return TOutcome::kUnavailable;  // e.g. no /proc
    FailIfPresent(folder, copy.name, EEXIST);
    return TOutcome::kFailed;
  }
  if (copy.file.Close()) return TOutcome::kDone;
  const int error = errno;
  ::unlinkat(folder, copy.name.c_str(), 0);
  Fail(error);
  return TOutcome::kFailed;
}

// Opens the first temporary name that no folder blocks (CopyRules.h).
bool OpenFreeTemporary(TPreparedCopy::State& copy, TUniqueFd& out) {
  for (int variant = 0;; ++variant) {
    copy.temporary = common::CopyTemporaryName(copy.name, variant);
    if (OpenTemporary(copy.folder->Get(), copy.temporary, out, copy.rules.LookupIsFresh, copy.madeByRun))
      return true;
    if (GetLastError() != EISDIR || variant == common::kCopyTemporaryVariants) return false;
  }
}

// The data, complete and closed, in the hidden temporary file, locked unless
// the run made its folder.
bool WriteTemporary(TPreparedCopy::State& copy) {
  const int folder = copy.folder->Get();
  TUniqueFd out;
  if (!OpenFreeTemporary(copy, out)) {
    // An existing destination is the better reason, as it was before the
    // temporary file was tried.
    return copy.replace ? false : FailIfPresent(folder, copy.name, GetLastError());
  }
  bool done = WriteCopy(copy.source.Get(), out.Get(), copy.sourceInfo, copy.lookedAt, copy.pacing);
  // The close reports late write errors, so it comes before the copy counts
  // as complete; a second handle keeps the lock meanwhile (closing that one
  // is one more round trip on a share, saved where no lock is kept).
  TUniqueFd lockHolder;
  if (done && !copy.madeByRun) {
    lockHolder.Reset(::dup(out.Get()));
    done = lockHolder || Fail(errno);
  }
  if (done) done = out.Close() || Fail(errno);
  if (!done) {
    const int error = GetLastError();
    ::unlinkat(folder, copy.temporary.c_str(), 0);  // as in ~State: no other copier's file
    return Fail(error);
  }
  copy.file = std::move(lockHolder);
  copy.named = true;
  copy.source.Reset();  // read for good
  return true;
}

// Renames the finished temporary file to the destination's name. An existing
// destination is looked at again: it may have changed since the copy was
// prepared.
bool NameTemporary(const TPreparedCopy::State& copy) {
  const int folder = copy.folder->Get();
  return (!copy.replace || MayReplace(folder, copy.name, copy.rules.LookupIsFresh)) &&
         PutInPlace(folder, copy.temporary, copy.name, copy.replace);
}

// The named route for a copy whose unnamed file cannot be used.
bool RewriteNamed(TPreparedCopy::State& copy) {
  copy.file.Reset();
  return (::lseek(copy.source.Get(), 0, SEEK_SET) == 0 || Fail(errno)) && WriteTemporary(copy);
}

}  // namespace

bool DirectoryExists(std::u16string_view path) {
  struct stat st {};
  if (!posix::StatTrusted(ToNative(path), st)) return false;
  return S_ISDIR(st.st_mode) || Fail(ENOTDIR);
}

bool FileExists(std::u16string_view path) {
  struct stat st {};
  if (!posix::StatTrusted(ToNative(path), st)) return false;
  return !S_ISDIR(st.st_mode) || Fail(EISDIR);
}

bool IsSpecialFile(std::u16string_view path) {
  struct stat st {};
  return posix::StatTrusted(ToNative(path), st) && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool GetFileInfo(std::u16string_view path, TFileInfo& info) {
  struct stat st {};
  if (!posix::StatTrusted(ToNative(path), st)) return false;
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.LastWriteTime = st.st_mtim;
  return true;
}

bool DeleteFile(std::u16string_view path) {
  std::string name;
  const TUniqueFd folder = posix::OpenParentTrusted(ToNative(path), name);
  if (!folder) return false;
  return ::unlinkat(folder.Get(), name.c_str(), 0) == 0 || Fail(errno);
}

namespace {

// Level by level from the top, each level opened under the link rule before
// the next is made in it, so that no folder is ever made through a link
// another account planted. Gives the folder opened (O_PATH), and whether its
// own level was made here.
TUniqueFd ForceLevels(const std::string& native, bool& made) {
  made = false;
  if (native.empty()) {
    SetLastError(ENOENT);
    return TUniqueFd();
  }
  TUniqueFd folder(::open(native.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) SetLastError(errno);
  for (std::size_t start = 0; folder && start < native.size();) {
    std::size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string level = native.substr(start, end - start);
    start = end + 1;
    if (level.empty()) continue;  // the root, or a doubled separator
    TUniqueFd next = posix::OpenTrustedAt(folder.Get(), level, O_PATH | O_DIRECTORY);
    made = false;
    if (!next && GetLastError() == ENOENT) {
      made = ::mkdirat(folder.Get(), level.c_str(), 0777) == 0;
      if (!made && errno != EEXIST) {
        SetLastError(errno);
        return TUniqueFd();
      }
      next = posix::OpenTrustedAt(folder.Get(), level, O_PATH | O_DIRECTORY);
    }
    folder = std::move(next);
  }
  return folder;
}

}  // namespace

bool ForceDirectories(std::u16string_view path) {
  bool made = false;
  return static_cast<bool>(ForceLevels(ToNative(path), made));
}

bool FlushFileSystem(std::u16string_view folder) {
  const TUniqueFd fd = posix::OpenTrusted(ToNative(folder), O_RDONLY | O_DIRECTORY);
  if (!fd) return false;
  return ::syncfs(fd.Get()) == 0 || Fail(errno);
}

TPreparedCopy::TPreparedCopy() = default;
TPreparedCopy::~TPreparedCopy() = default;
TPreparedCopy::TPreparedCopy(TPreparedCopy&& other) noexcept = default;
TPreparedCopy& TPreparedCopy::operator=(TPreparedCopy&& other) noexcept = default;
TPreparedCopy::operator bool() const { return state_ && state_->pending; }

namespace {

// Non-blocking, so that a fifo among the sources cannot hang the run; only
// regular files are copied, and for them the flag changes nothing.
constexpr int kSourceFlags = O_RDONLY | O_NONBLOCK;

// Takes the opened source, and the clock the copy is dated by, for the copy.
bool TakeSource(TUniqueFd source, TPreparedCopy::State& copy) {
  copy.source = std::move(source);
  if (!copy.source) return false;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &copy.lookedAt);
  if (::fstat(copy.source.Get(), &copy.sourceInfo) != 0) return Fail(errno);
  if (S_ISDIR(copy.sourceInfo.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(copy.sourceInfo.st_mode)) return Fail(kErrorNotRegularFile);
  return true;
}

// The data written, with the destination's folder open: all but the name.
bool PrepareInFolder(TPreparedCopy::State& copy, bool failIfExists) {
  copy.replace = !failIfExists;
  copy.temporary = common::CopyTemporaryName(copy.name);
  // A copy that must not replace anything needs no look at the destination
  // beforehand: the link or rename that names it refuses an existing one by
  // itself, and atomically. A replacing copy is refused before any data are
  // written when it can be.
  if (!failIfExists)
    return MayReplace(copy.folder->Get(), copy.name, copy.rules.LookupIsFresh) && WriteTemporary(copy);
  switch (WriteUnnamed(copy)) {
    case TOutcome::kDone: return true;
    case TOutcome::kFailed: return false;
    case TOutcome::kUnavailable: break;
  }
  return RewriteNamed(copy);
}

// The folder's descriptor and the name's bytes, when the name is a plain
// name in an opened folder; otherwise the calls act on the joined path.
const TFolder::State* OpenedFolder(const std::unique_ptr<TFolder::State>& folder) {
  return folder && *folder->fd ? folder.get() : nullptr;
}

const posix::TLookRules& FolderRules(const TFolder::State& folder) {
  std::call_once(folder.rulesAsked, [&] { folder.rules = posix::LookRulesOf(folder.fd->Get()); });
  return folder.rules;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string JoinedPath(const std::unique_ptr<TFolder::State>& folder, const std::string& name) {
  std::string path = folder ? folder->path : std::string();
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

TStatus PrepareCopy(std::u16string_view source, std::u16string_view destination, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing) {
  prepared = TPreparedCopy();
  const std::string to = ToNative(destination);
  if (to.empty() || to.back() == '/') return TStatus::FromLast(Fail(EISDIR));
  auto copy = std::make_unique<TPreparedCopy::State>();
  copy->pacing = pacing;
  if (!TakeSource(posix::OpenTrusted(ToNative(source), kSourceFlags), *copy)) return TStatus::FromLast(false);
  // Every name below is taken in this one folder, opened under the link rule:
  // nothing is written through a link planted on the way.
  copy->folder = std::make_shared<const TUniqueFd>(posix::OpenParentTrusted(to, copy->name));
  if (!*copy->folder) return TStatus::FromLast(false);
  // Only a new file may take the unnamed route, which needs this answer.
  if (failIfExists) copy->rules = posix::LookRulesOf(copy->folder->Get());
  if (!PrepareInFolder(*copy, failIfExists)) return TStatus::FromLast(false);
  prepared.state_ = std::move(copy);
  return {};
}

TStatus CommitCopy(TPreparedCopy& prepared) {
  if (!prepared) return TStatus::FromLast(Fail(EINVAL));
  TPreparedCopy::State& copy = *prepared.state_;
  bool done = false;
  if (copy.named) {
    done = NameTemporary(copy);
  } else {
    switch (LinkUnnamed(copy)) {
      case TOutcome::kDone: done = true; break;
      case TOutcome::kFailed: break;
      case TOutcome::kUnavailable: done = RewriteNamed(copy) && NameTemporary(copy); break;
    }
  }
  if (!done) {
    prepared = TPreparedCopy();
    return TStatus::FromLast(false);
  }
  copy.pending = false;
  return {};
}

TFolder::TFolder() = default;
TFolder::~TFolder() = default;
TFolder::TFolder(TFolder&& other) noexcept = default;
TFolder& TFolder::operator=(TFolder&& other) noexcept = default;
TFolder::operator bool() const { return OpenedFolder(state_) != nullptr; }

TFolder::TFolder(std::u16string_view path) : state_(std::make_unique<State>()) {
  state_->path = ToNative(path);
  state_->fd = std::make_shared<const TUniqueFd>(posix::OpenTrusted(state_->path, O_PATH | O_DIRECTORY));
}

TFolder TFolder::Force(std::u16string_view path, bool& made) {
  TFolder folder;
  folder.state_ = std::make_unique<State>();
  folder.state_->path = ToNative(path);
  folder.state_->fd = std::make_shared<const TUniqueFd>(ForceLevels(folder.state_->path, made));
  folder.state_->made = made;
  // Asked now, by the walk, since every look and copy there needs the
  // answer: asked by the first look instead, on a share the look-ahead's
  // other threads all slept until it came.
  if (*folder.state_->fd) FolderRules(*folder.state_);
  return folder;
}

bool FlushFileSystem(const TFolder& folder) {
  const TFolder::State* opened = OpenedFolder(folder.state_);
  if (opened == nullptr) return FlushFileSystem(FromNative(JoinedPath(folder.state_, "")));
  const TUniqueFd fd(::openat(opened->fd->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Fail(errno);
  return ::syncfs(fd.Get()) == 0 || Fail(errno);
}

bool GetFileInfo(const TFolder& folder, std::u16string_view name, TFileInfo& info) {
  const std::string native = ToNative(name);
  const TFolder::State* opened = OpenedFolder(folder.state_);
  if (opened == nullptr || !IsPlainName(native))
    return GetFileInfo(FromNative(JoinedPath(folder.state_, native)), info);
  // One look at the name itself; only a link costs the walk that judges it.
  struct stat st {};
  if (!posix::LookAtName(opened->fd->Get(), native.c_str(), st, FolderRules(*opened).LookupIsFresh))
    return Fail(errno);
  if (S_ISLNK(st.st_mode)) {
    const TUniqueFd target = posix::OpenTrustedAt(opened->fd->Get(), native, O_PATH);
    if (!target) return false;
    if (::fstat(target.Get(), &st) != 0) return Fail(errno);
  }
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  info.Size = static_cast<std::int64_t>(st.st_size);
  info.LastWriteTime = st.st_mtim;
  return true;
}

TStatus PrepareCopy(const TFolder& sourceFolder, std::u16string_view sourceName,
                    const TFolder& destinationFolder, std::u16string_view destinationName, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing) {
  const std::string from = ToNative(sourceName);
  const std::string to = ToNative(destinationName);
  const TFolder::State* source = OpenedFolder(sourceFolder.state_);
  const TFolder::State* destination = OpenedFolder(destinationFolder.state_);
  if (source == nullptr || destination == nullptr || !IsPlainName(from) || !IsPlainName(to)) {
    return PrepareCopy(FromNative(JoinedPath(sourceFolder.state_, from)),
                       FromNative(JoinedPath(destinationFolder.state_, to)), failIfExists, prepared, pacing);
  }
  prepared = TPreparedCopy();
  auto copy = std::make_unique<TPreparedCopy::State>();
  copy->pacing = pacing;
  if (!TakeSource(posix::OpenTrustedAt(source->fd->Get(), from, kSourceFlags), *copy))
    return TStatus::FromLast(false);
  copy->folder = destination->fd;
  copy->rules = FolderRules(*destination);
  copy->madeByRun = destination->made;
  copy->name = to;
  if (!PrepareInFolder(*copy, failIfExists)) return TStatus::FromLast(false);
  prepared.state_ = std::move(copy);
  return {};
}

namespace {

bool WrittenBefore(const struct stat& info, const TFileTime& time) {
  return info.st_mtim.tv_sec < time.tv_sec ||
         (info.st_mtim.tv_sec == time.tv_sec && info.st_mtim.tv_nsec < time.tv_nsec);
}

void RemoveLeftover(int folder, const std::string& name, const TFileTime& writtenBefore) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnPrivateFile(info) ||
      !WrittenBefore(info, writtenBefore)) {
    return;
  }
  const TUniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // A live copier holds the lock on its temporary file until the rename has
  // taken it away (OpenTemporary); what it holds is not a leftover.
  if (!file || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat opened {};
  if (NameLeadsTo(folder, name, file.Get(), opened, false) && IsOwnPrivateFile(opened) &&
      WrittenBefore(opened, writtenBefore)) {
    ::unlinkat(folder, name.c_str(), 0);
  }
}

}  // namespace

TFileTime FileTimeNow() {
  TFileTime now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);  // what stamps files
  return now;
}

void RemoveCopyLeftovers(const TFolder& folder, const TFileTime& writtenBefore) {
  const TFolder::State* opened = OpenedFolder(folder.state_);
  if (opened == nullptr || opened->made) return;
  TUniqueFd listing(::openat(opened->fd->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listing.Get()), &::closedir);
  if (!entries) return;
  listing.Release();  // the listing owns it now
  // Named first and removed after, so that the listing never sees its
  // folder change under it.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (entry->d_name[0] == '.' && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) &&
        IsCopyTemporaryName(FromNative(entry->d_name))) {
      names.emplace_back(entry->d_name);
    }
  }
  for (const std::string& name : names) RemoveLeftover(opened->fd->Get(), name, writtenBefore);
}

}  // namespace platform

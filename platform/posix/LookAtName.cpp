#include "platform/posix/LookAtName.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace platform::posix {

namespace {

#ifndef FUSE_SUPER_MAGIC
constexpr long FUSE_SUPER_MAGIC = 0x65735546;
#endif

// AT_STATX_DONT_SYNC: the attributes the kernel holds, which on FUSE are
// those the look-up of the name has just brought (it asks the file system
// for every name whose entry has expired, and takes the attributes it
// answers with). Without it the kernel asks again once the attributes'
// own time has run out, which a file system that keeps nothing sets to 0.
bool StatxFromLookup(int folder, const char* name, int flags, struct stat& info) {
  struct statx found {};
  if (::statx(folder, name, flags | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &found) != 0) return false;
  info = {};
  info.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  info.st_ino = found.stx_ino;
  info.st_mode = found.stx_mode;
  info.st_nlink = found.stx_nlink;
  info.st_uid = found.stx_uid;
  info.st_gid = found.stx_gid;
  info.st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
  info.st_size = static_cast<off_t>(found.stx_size);
  info.st_blksize = static_cast<blksize_t>(found.stx_blksize);
  info.st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
  info.st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
  info.st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
  info.st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
  return true;
}

}  // namespace

TLookRules LookRulesOf(int folder) {
  struct statfs info {};
  if (::fstatfs(folder, &info) != 0) return {};
  switch (info.f_type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC: return {.NamesBeforeClose = true};
    case FUSE_SUPER_MAGIC: return {.LookupIsFresh = true};
    default: return {};
  }
}

bool LookAtName(int folder, const char* name, struct stat& info, bool lookupIsFresh) {
  if (lookupIsFresh) return StatxFromLookup(folder, name, AT_SYMLINK_NOFOLLOW, info);
  return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool LookAtOpened(int fd, struct stat& info, bool lookupIsFresh) {
  if (lookupIsFresh) return StatxFromLookup(fd, "", AT_EMPTY_PATH, info);
  return ::fstat(fd, &info) == 0;
}

}  // namespace platform::posix

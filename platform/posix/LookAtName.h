#pragma once
// Looks at a name in an opened folder, or at an opened file, the way the
// folder's file system makes cheapest without giving an older answer.
//
// A FUSE file system that lets the kernel keep nothing (a stand-in for a
// network share, or a share mounted through FUSE) answers every look-up of
// a name with the file's attributes, and the kernel then asks for the same
// attributes once more when they are read: one round trip to the server in
// three, for nothing. There the answer of the look-up is taken: it is as
// fresh as the file system lets the kernel keep a name (the look-up comes
// again once its entry times out, 0 s on such a file system). On every
// other file system a look is the ordinary fstatat(2), whose cache rules
// (an NFS client's attribute cache, say) are left as they are.

#include <sys/stat.h>

namespace platform::posix {

// What a folder's file system lets a look take; asked once per folder.
struct TLookRules {
  bool NamesBeforeClose = false;  // close(2) reports no late write error
  bool LookupIsFresh = false;     // a look-up brings the attributes with it
};
TLookRules LookRulesOf(int folder);

// fstatat(folder, name, AT_SYMLINK_NOFOLLOW); false with errno set.
bool LookAtName(int folder, const char* name, struct stat& info, bool lookupIsFresh);
// fstat(fd) of a file just opened or made by name, whose open brought its
// attributes with it as a look-up does.
bool LookAtOpened(int fd, struct stat& info, bool lookupIsFresh);

}  // namespace platform::posix

#pragma once
// Opening paths without following links that another account planted.
//
// A backup often runs as root over trees that other accounts write. A
// symbolic link is therefore followed only when the running account owns it,
// or root does (root's links are trusted by everyone, since root could do
// anything anyway); any other link fails the open with
// kErrorLinkNotFollowed. This holds for every component of a path, not only
// the last, and the check and the open are one step: a link swapped in
// between cannot slip through.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/posix/UniqueFd.h"

namespace platform::posix {

// Whether a link with this owner may be followed by the running account.
bool IsTrustedLinkOwner(uid_t owner);

// open(2)/openat(2) under the link rule. O_NOFOLLOW in flags keeps its
// meaning for the last component (a link there fails with ELOOP). With O_PATH
// a trusted link at the end is followed too. Sets the last error on failure.
TUniqueFd OpenTrusted(const std::string& path, int flags, mode_t mode = 0);
TUniqueFd OpenTrustedAt(int folder, const std::string& path, int flags, mode_t mode = 0);

// For a file that is only read or appended (the log, the settings store):
// opened without waiting on whatever another account put at its name. A fifo
// holds a plain open until someone opens its other end, so O_NONBLOCK is
// added for the open and taken off again after; anything but a regular file
// is refused with kErrorNotRegularFile. The first under the link rule, the
// second for the account's own files, which follows links as open(2) does.
TUniqueFd OpenRegularTrusted(const std::string& path, int flags, mode_t mode = 0);
TUniqueFd OpenRegular(const std::string& path, int flags, mode_t mode = 0);

// Information on what the path names, links followed under the rule.
bool StatTrusted(const std::string& path, struct stat& info);

// Opens the folder holding the path's last component (O_PATH) and gives that
// component's name: for acting on a name with the *at calls, which never
// follow a link in the last component unless asked.
TUniqueFd OpenParentTrusted(const std::string& path, std::string& name);

}  // namespace platform::posix

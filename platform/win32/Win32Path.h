#pragma once
// Paths and times at the Win32 boundary: wide text as the W calls take it,
// the extended-length form that lifts the 260-character limit, file times,
// and the link rule for reparse points.

#include "platform/win32/WindowsApi.h"

#include <string>
#include <string_view>

#include "platform/FileTime.h"
#include "platform/WideText.h"

namespace platform::win32 {

// The full path in the extended-length form, which the W calls accept
// beyond MAX_PATH: "C:\dir" becomes "\\?\C:\dir", a UNC path
// "\\?\UNC\server\share\dir". That form takes the path literally, so it is
// made from the full path, in which "/" has become "\" and "." and ".." are
// resolved. Empty when the path cannot be made full (the last error is set).
std::u16string ExtendedPath(std::u16string_view path);

// Where the root of a full extended path ends: after "\\?\C:\" or after
// "\\?\UNC\server\share\".
std::size_t RootLength(const std::u16string& extended);

// FILETIME counts 100 ns from 1601 in universal time; TFileTime seconds and
// nanoseconds from 1970.
TFileTime FromFileTime(const FILETIME& time);
FILETIME ToFileTime(const TFileTime& time);

// The link rule on Windows: a reparse point (a symbolic link or a junction)
// is followed only when the running account, the Administrators or the system
// own it. False with kErrorLinkNotFollowed when the path's last part is a
// reparse point that may not be followed; true for anything else there,
// including nothing.
bool MayFollow(const std::u16string& extendedPath);

}  // namespace platform::win32

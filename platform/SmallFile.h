#pragma once
// Small files the program keeps beside its work (a destination's catch-up
// mark, a run's report): read whole, and replaced in one step.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/SystemError.h"

namespace platform {

// The file's bytes, when it is a regular file of at most `limit` bytes.
// False with the last error otherwise: the system's for a missing or
// unreadable file, kErrorNotRegularFile for anything but a regular file,
// the system's "file too large" for one over the limit. Links are followed under the
// link rule (TrustedOpen.h on POSIX).
TStatus ReadSmallFile(std::u16string_view path, std::size_t limit, std::string& content);

// Writes the bytes to a new file beside `path`, makes it reach the disk, and
// renames it over `path`: a reader, or a run killed meanwhile, sees the old
// file or the new one, never a part of either. Only a file is ever replaced:
// a device, fifo or socket at `path` is refused with kErrorNotRegularFile and
// left as it is, a folder with the system's "is a folder". A link at `path` is
// replaced, not followed, when it leads to nothing or to a regular file on
// the same file system as the link (POSIX; a link elsewhere is refused with
// the system's "cross-device link", one to anything else as that thing is).
// False with the last error; nothing is left behind then.
TStatus ReplaceSmallFile(std::u16string_view path, std::string_view content);

}  // namespace platform

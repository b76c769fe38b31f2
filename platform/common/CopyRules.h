#pragma once
// The rules of the fail-safe file copy (FileSystem.h) that do not depend on
// the system: the temporary file's name and the copy's last-write time.

#include <string>

#include "platform/FileTime.h"

namespace platform::common {

// The temporary name beside a destination of this name (UTF-8 bytes):
// ".<name>.tvxpart". A name so long that the temporary one would not fit
// 255 bytes is shortened and given a hash of the whole name, so each
// destination keeps one temporary name of its own.
//
// A folder someone put at that name, which a copy may not clear, must not
// block the destination's copies for ever: variants 1 to
// kCopyTemporaryVariants give further names, ".<name>~1.tvxpart" and so on,
// tried in turn, so that every copier of a destination still meets the
// others at the same names.
constexpr int kCopyTemporaryVariants = 3;
std::string CopyTemporaryName(std::string name, int variant = 0);

// The last-write time the copy of a file may carry. A writer's next change
// must give its source a later two-second step than the copy's, or every
// later run would find the two the same and skip the file for good. `now` is
// the coarse clock the system stamps files with, read before the source was
// looked at: when the source's step had ended by then, any change since is
// dated in a later step, whether it came before, during or after the copy.
// Otherwise the copy is dated a step earlier, and the next run copies again.
TFileTime CopyLastWriteTime(const TFileTime& sourceLastWrite, const TFileTime& now);

}  // namespace platform::common

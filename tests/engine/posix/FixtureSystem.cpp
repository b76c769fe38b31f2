// The backup fixture's system calls on POSIX.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Text.h"
#include "tests/engine/BackupFixture.h"

// Maps the fixture's error codes, path text and file times onto errno values, native path bytes
// and timespecs.
const int kErrorNotFound = ENOENT;
const int kErrorAccessDenied = EACCES;

std::u16string Wide(const fs::path& path) { return platform::FromNative(path.native()); }

fs::path PathOf(std::u16string_view text) { return fs::path(platform::ToNative(text)); }

// Changes nothing on disk: the caller must already have chosen a dotted name.
void BackupFixture::MarkHidden(const fs::path& path) {
  EXPECT_EQ(path.filename().native().front(), '.') << "hidden on POSIX means a name that begins with '.'";
}

void BackupFixture::SetTimes(const fs::path& path, const platform::TFileTime& lastAccess,
                             const platform::TFileTime& lastWrite) {
  // utimensat takes the access time first, then the write time; swapping them would compile
  // unnoticed.
  const platform::TFileTime times[2] = {lastAccess, lastWrite};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

platform::TFileTime BackupFixture::StatTime(const fs::path& path, bool lastAccess) {
  // Zeroed, so a failed stat is recorded and yields the epoch, not garbage.
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return lastAccess ? st.st_atim : st.st_mtim;
}

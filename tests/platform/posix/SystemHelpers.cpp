/*
 * Supplies the tests with the POSIX answers where systems differ: the errno values to expect, and
 * small helpers for file times and attributes.
 */
#include "tests/platform/SystemHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::testing_support {

int NotFoundError() { return ENOENT; }
int NotAFolderError() { return ENOTDIR; }
int IsAFolderError() { return EISDIR; }
int ExistsError() { return EEXIST; }
int AccessDeniedError() { return EACCES; }

bool UnderWine() { return false; }
// Root is not held back by missing write bits, so a file from MakeReadOnly stays writable to it.
bool IgnoresReadOnly() { return ::geteuid() == 0; }

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return local;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool SetFileTimes(const std::filesystem::path& path, TFileTime access, TFileTime write) {
  const timespec times[2] = {access, write};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Changes nothing on disk: a leading dot is what hides a file here, so the name alone decides the
// result.
bool MakeHidden(const std::filesystem::path& path) { return path.filename().string().starts_with("."); }

bool MakeReadOnly(const std::filesystem::path& path) {
  struct stat st {};
  // Clears the three write bits and keeps the rest, so 0644 becomes 0444.
  return ::stat(path.c_str(), &st) == 0 && ::chmod(path.c_str(), st.st_mode & ~0222) == 0;
}

}  // namespace platform::testing_support

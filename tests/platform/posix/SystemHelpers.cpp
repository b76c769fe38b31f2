/*
 * Gives the tests POSIX error numbers and a local time conversion that uses no shared buffer.
 */
#include "tests/platform/SystemHelpers.h"

#include <cerrno>

namespace platform::testing_support {

int NotFoundError() { return ENOENT; }
int NotAFolderError() { return ENOTDIR; }

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return local;
}

}  // namespace platform::testing_support

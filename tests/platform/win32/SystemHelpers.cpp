/*
 * Supplies Windows error codes and local calendar time to tests.
 */
#include "tests/platform/SystemHelpers.h"

#include "platform/win32/WindowsApi.h"

namespace platform::testing_support {

int NotFoundError() { return ERROR_FILE_NOT_FOUND; }
int NotAFolderError() { return ERROR_DIRECTORY; }

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  // Microsoft's localtime_s takes the result first.
  localtime_s(&local, &instant);
  return local;
}

}  // namespace platform::testing_support

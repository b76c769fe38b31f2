#include "tests/platform/SystemHelpers.h"

namespace platform::testing_support {

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  localtime_r(&instant, &local);
  return local;
}

}  // namespace platform::testing_support

#pragma once
// What the portable platform tests need of the system they run on, each
// written once per system (posix/, win32/).

#include <ctime>

namespace platform::testing_support {

// The local calendar time of an instant, as the C library gives it.
std::tm LocalTime(std::time_t instant);

}  // namespace platform::testing_support

#pragma once
// A file system time stamp: seconds since 1970 in universal time, and
// nanoseconds. It is the C library's struct timespec, named through <time.h>:
// not every C++ library declares std::timespec in <ctime> (mingw-w64's does
// not), while every C library we build with declares ::timespec.

#include <time.h>

namespace platform {

using TFileTime = ::timespec;

}  // namespace platform

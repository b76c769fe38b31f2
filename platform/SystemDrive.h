#pragma once
// The root of the drive the system runs from, where the folder browsers open.

#include <string>

namespace platform {

// "C:\" or wherever Windows is installed; "/" on POSIX, which has one root.
std::u16string SystemDriveRoot();

}  // namespace platform

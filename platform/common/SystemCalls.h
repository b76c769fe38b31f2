#pragma once
// The calls that the portable code of the platform layer makes into the
// system. The folder of each system (platform/posix, platform/win32) defines
// them, beside the facilities of the public headers.

#include <string>

namespace platform::os {

// The system's own text for an error code, untrimmed.
std::u16string SystemMessage(int code);

}  // namespace platform::os

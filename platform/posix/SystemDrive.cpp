/*
 * Gives the one root that all POSIX absolute paths share.
 */
#include "platform/SystemDrive.h"

namespace platform {

std::u16string SystemDriveRoot() { return u"/"; }

}  // namespace platform

#pragma once
// The calling thread's last error code and the system's text for a code.
// On POSIX the codes are errno values.

#include <string>

namespace platform {

// A link that the running account may not follow (see FileSystem.h). Outside
// the system's own codes: bit 29 marks a code an application defines.
constexpr int kErrorLinkNotFollowed = 0x20000001;
// A file that is only read or appended turned out to be a pipe, socket or
// device: another account may have put one at the name, and opening it could
// wait for ever or act on the device.
constexpr int kErrorNotRegularFile = 0x20000002;

// Whether the code says that a path names nothing (no such file, a part of it
// not a folder, or a folder where a file was looked for).
bool IsNotFoundError(int code);

int GetLastError();
void SetLastError(int code);

// The system's message for the code, with trailing blanks, control characters
// and full stops cut.
std::u16string SysErrorMessage(int code);

}  // namespace platform

#pragma once
// What the portable platform tests need of the system they run on, each
// written once per system (posix/, win32/).

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/FileTime.h"

namespace platform::testing_support {

// The local calendar time of an instant, as the C library gives it.
std::tm LocalTime(std::time_t instant);

// The system's last-error codes: a path that names nothing, a file where a
// folder was asked for, a folder where a file was, a name that is taken, a
// file that may not be written.
int NotFoundError();
int NotAFolderError();
int IsAFolderError();
int ExistsError();
int AccessDeniedError();

// Wine runs the Windows tests. Where it cannot do what Windows does, a test
// asserts what Windows does and says why Wine is let off. False on POSIX.
bool UnderWine();

// Whether the running account may write what the file system marks
// read-only (root on POSIX).
bool IgnoresReadOnly();

// A new folder below parent whose name begins with prefix; its native path.
std::string MakeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix);
// Removes a tree the tests made, read-only files and long paths included.
void RemoveTree(const std::string& path);
bool SetFileTimes(const std::filesystem::path& path, TFileTime access, TFileTime write);
bool MakeReadOnly(const std::filesystem::path& path);
bool MakeHidden(const std::filesystem::path& path);

}  // namespace platform::testing_support

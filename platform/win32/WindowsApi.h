#pragma once
// <windows.h> without the macros that would rename our own functions: with
// UNICODE, CopyFile, DeleteFile and the version calls are macros for their W
// forms, and would turn platform::CopyFile into platform::CopyFileW in the
// files that include it and not in the others. Include this instead.

#include <windows.h>

#undef CopyFile
#undef DeleteFile
#undef GetFileVersionInfo
#undef GetFileVersionInfoSize
#undef VerQueryValue

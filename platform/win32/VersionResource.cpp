#include "platform/VersionResource.h"

#include "platform/win32/WindowsApi.h"

#include <vector>

#include "platform/win32/Win32Path.h"

// The version resource that windres compiled into a program, read by the
// system. Its block is the same VS_VERSIONINFO tree the portable
// VerQueryValue looks into. GetFileVersionInfoSizeW asks for more than the
// block (room the system uses for converted copies of the texts); the size
// given out is the system's, so that a buffer of that size always takes it.

namespace platform {

std::uint32_t GetFileVersionInfoSize(std::u16string_view fileName) {
  if (fileName.empty()) return 0;
  const std::u16string extended = win32::ExtendedPath(fileName);
  DWORD ignored = 0;
  return extended.empty() ? 0 : ::GetFileVersionInfoSizeW(win32::Wide(extended), &ignored);
}

bool GetFileVersionInfo(std::u16string_view fileName, std::uint32_t size, void* buffer) {
  if (buffer == nullptr || fileName.empty()) return false;
  const std::u16string extended = win32::ExtendedPath(fileName);
  if (extended.empty()) return false;
  // A short buffer gets nothing, never a cut-off block.
  DWORD ignored = 0;
  const DWORD needed = ::GetFileVersionInfoSizeW(win32::Wide(extended), &ignored);
  if (needed == 0 || size < needed) return false;
  return ::GetFileVersionInfoW(win32::Wide(extended), 0, size, buffer) != 0;
}

}  // namespace platform

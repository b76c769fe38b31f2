#include "platform/VersionResource.h"

#include "platform/win32/WindowsApi.h"

#include <string>

#include "platform/win32/Win32Path.h"

// The version resource that windres compiled into a program, read and looked
// into by the system. GetFileVersionInfoSizeW asks for more than the block
// (room the system uses for converted copies of the texts); the size given
// out is the system's, so that a buffer of that size always takes it.

namespace platform {

std::uint32_t GetFileVersionInfoSize(std::u16string_view fileName) {
  if (fileName.empty()) return 0;
  const std::u16string extended = win32::ExtendedPath(fileName);
  DWORD ignored = 0;
  return extended.empty() ? 0 : ::GetFileVersionInfoSizeW(Wide(extended), &ignored);
}

bool GetFileVersionInfo(std::u16string_view fileName, std::uint32_t size, void* buffer) {
  if (buffer == nullptr || fileName.empty()) return false;
  const std::u16string extended = win32::ExtendedPath(fileName);
  if (extended.empty()) return false;
  // A short buffer gets nothing, never a cut-off block.
  DWORD ignored = 0;
  const DWORD needed = ::GetFileVersionInfoSizeW(Wide(extended), &ignored);
  if (needed == 0 || size < needed) return false;
  return ::GetFileVersionInfoW(Wide(extended), 0, size, buffer) != 0;
}

bool VerQueryValue(const void* block, std::u16string_view subBlock, const void** value,
                   std::uint32_t* length) {
  if (block == nullptr || value == nullptr || length == nullptr) return false;
  void* found = nullptr;
  UINT size = 0;
  const std::u16string path(subBlock);
  // VerQueryValueW takes the block as not constant, though it only reads it.
  if (!::VerQueryValueW(const_cast<void*>(block), Wide(path), &found, &size)) return false;
  static constexpr char16_t kEmptyText[] = u"";
  *value = size == 0 || found == nullptr ? kEmptyText : found;
  *length = size;
  return true;
}

}  // namespace platform

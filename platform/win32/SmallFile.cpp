#include "platform/SmallFile.h"

#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <cstdio>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {
namespace {

bool Fail(DWORD error) {
  ::SetLastError(error);
  return false;
}

// A device that the name reaches (NUL, CON, COM1, which the operator could
// name) is no file to replace; refused as on POSIX. Whatever else is there
// (a file, a link, nothing) the move below replaces or refuses itself.
bool MayReplace(const std::u16string& target) {
  // The full path of a device name is in the device namespace.
  if (target.starts_with(u"\\\\.\\")) return Fail(static_cast<DWORD>(kErrorNotRegularFile));
  const win32::TUniqueHandle existing(
      ::CreateFileW(Wide(target), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (existing && ::GetFileType(existing.Get()) != FILE_TYPE_DISK)
    return Fail(static_cast<DWORD>(kErrorNotRegularFile));
  return true;
}

}  // namespace

TStatus ReadSmallFile(std::u16string_view path, std::size_t limit, std::string& content) {
  content.clear();
  const std::u16string extended = win32::ExtendedPath(path);
  if (extended.empty() || !win32::MayFollow(extended)) return TStatus::FromLast(false);
  const win32::TUniqueHandle file(::CreateFileW(Wide(extended), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return TStatus::FromLast(false);
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
    return TStatus::FromLast(Fail(static_cast<DWORD>(kErrorNotRegularFile)));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return TStatus::FromLast(false);
  if (static_cast<unsigned long long>(size.QuadPart) > limit)
    return TStatus::FromLast(Fail(ERROR_FILE_TOO_LARGE));
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return TStatus::FromLast(false);
    if (got == 0) return {};
    content.append(buffer, got);
    // It may have grown since it was looked at.
    if (content.size() > limit) return TStatus::FromLast(Fail(ERROR_FILE_TOO_LARGE));
  }
}

TStatus ReplaceSmallFile(std::u16string_view path, std::string_view content) {
  const std::u16string target = win32::ExtendedPath(path);
  if (target.empty() || !MayReplace(target)) return TStatus::FromLast(false);
  const std::size_t slash = target.rfind(u'\\');
  LARGE_INTEGER random{};
  ::QueryPerformanceCounter(&random);
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".%08lx%016llx", ::GetCurrentProcessId(),
                static_cast<unsigned long long>(random.QuadPart));
  std::u16string temporary = target.substr(0, slash + 1) + u"." + target.substr(slash + 1);
  for (const char* c = suffix; *c != '\0'; ++c) temporary += static_cast<char16_t>(*c);

  win32::TUniqueHandle file(
      ::CreateFileW(Wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return TStatus::FromLast(false);
  bool written = true;
  DWORD error = 0;
  while (written && !content.empty()) {
    DWORD wrote = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 30));
    written = ::WriteFile(file.Get(), content.data(), size, &wrote, nullptr) && wrote > 0;
    if (written) content.remove_prefix(wrote);
  }
  written = written && ::FlushFileBuffers(file.Get());
  if (!written) error = ::GetLastError();
  file.Reset();
  // A link at the target is replaced itself, not the file it leads to.
  if (written &&
      !::MoveFileExW(Wide(temporary), Wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = false;
    error = ::GetLastError();
  }
  if (!written) {
    ::DeleteFileW(Wide(temporary));
    return TStatus::FromLast(Fail(error != 0 ? error : ERROR_WRITE_FAULT));
  }
  return {};
}

}  // namespace platform

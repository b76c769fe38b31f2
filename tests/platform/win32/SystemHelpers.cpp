/*
 * Gives the platform tests their Windows side: the system error codes they expect, a few facts
 * about the host, and helpers that stage or clear away files. The helpers that change files go
 * straight to Win32 calls. Tree removal first puts the path in the extended-length form, then
 * works depth first, since Windows removes only empty folders.
 */
#include "tests/platform/SystemHelpers.h"

#include "platform/win32/WindowsApi.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform::testing_support {

int NotFoundError() { return ERROR_FILE_NOT_FOUND; }
int NotAFolderError() { return ERROR_DIRECTORY; }
// Opening a folder as if it were a file fails with the same code as a refused access, so a test
// cannot tell the two apart by it.
int IsAFolderError() { return ERROR_ACCESS_DENIED; }
int ExistsError() { return ERROR_FILE_EXISTS; }
int AccessDeniedError() { return ERROR_ACCESS_DENIED; }

// Wine's own ntdll exports this function and Windows' does not.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
// The copy checks the attribute itself, so even Wine run as root keeps it.
bool IgnoresReadOnly() { return false; }

std::tm LocalTime(std::time_t instant) {
  std::tm local{};
  // Microsoft's argument order, result first; the C standard's localtime_s has it the other way
  // round.
  localtime_s(&local, &instant);
  return local;
}

namespace {

// The extended-length form, for paths beyond MAX_PATH.
std::wstring LongForm(const std::string& path) { return L"\\\\?\\" + std::filesystem::path(path).wstring(); }

// std::filesystem::remove_all stops at a read-only file and at a path beyond
// MAX_PATH, both of which the tests make.
void RemoveLongTree(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A junction or folder link is not entered, so what it points to survives; only the link itself
  // is removed below.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    const win32::TUniqueFindHandle search(::FindFirstFileW((path + L"\\*").c_str(), &entry));
    for (bool found = bool(search); found; found = ::FindNextFileW(search.Get(), &entry)) {
      const std::wstring name = entry.cFileName;
      // Following either of these would recurse without end or climb out of the tree.
      if (name != L"." && name != L"..") RemoveLongTree(path + L"\\" + name);
    }
  }
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    ::RemoveDirectoryW(path.c_str());
  } else {
    ::DeleteFileW(path.c_str());
  }
}

}  // namespace

void RemoveTree(const std::string& path) { RemoveLongTree(LongForm(path)); }

bool SetFileTimes(const std::filesystem::path& path, TFileTime access, TFileTime write) {
  // Without backup semantics CreateFileW opens no folder, only files.
  const win32::TUniqueHandle file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  const FILETIME accessed = win32::ToFileTime(access);
  const FILETIME written = win32::ToFileTime(write);
  // The null leaves the creation time as it was.
  return ::SetFileTime(file.Get(), nullptr, &accessed, &written);
}

namespace {

bool AddAttribute(const std::filesystem::path& path, DWORD attribute) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // The new bit joins those already set: hidden (2) on a read-only file (1) gives 3.
  return attributes != INVALID_FILE_ATTRIBUTES && ::SetFileAttributesW(path.c_str(), attributes | attribute);
}

}  // namespace

bool MakeReadOnly(const std::filesystem::path& path) { return AddAttribute(path, FILE_ATTRIBUTE_READONLY); }
bool MakeHidden(const std::filesystem::path& path) { return AddAttribute(path, FILE_ATTRIBUTE_HIDDEN); }

}  // namespace platform::testing_support

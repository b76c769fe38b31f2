#include "platform/FileSystem.h"

#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/common/CopyRules.h"
#include "platform/win32/FolderState.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Path.h"

namespace platform {

using win32::RootLength;
using win32::TUniqueHandle;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What the copy carries over, as CopyFileW does.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool Fail(DWORD error) {
  ::SetLastError(error);
  return false;
}

// The path in extended form with the link rule applied to its last part.
bool Prepare(std::u16string_view path, std::u16string& extended) {
  extended = win32::ExtendedPath(path);
  return !extended.empty() && win32::MayFollow(extended);
}

bool Attributes(std::u16string_view path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  std::u16string extended;
  return Prepare(path, extended) && ::GetFileAttributesExW(Wide(extended), GetFileExInfoStandard, &data) != 0;
}

bool WriteAll(HANDLE file, const char* data, DWORD size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, data, size, &written, nullptr)) return false;
    if (written == 0) return Fail(ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return true;
}

// In the background a large copy goes in pieces of this size, as on Linux:
// each is on the disk before the next is read, and a rest as long as the
// piece took follows it, so the cache manager's lazy writer never sends a
// whole recording ahead of the recorder's writes.
constexpr std::uint64_t kBackgroundPiece = std::uint64_t{2} << 20;

// Reads until `size` bytes are copied or the source ends: a recording that
// grows faster than it is read would otherwise never end its copy.
bool CopyData(HANDLE in, HANDLE out, std::uint64_t size, TCopyPacing pacing) {
  const bool paced = pacing == TCopyPacing::kBackground && size >= kBackgroundPiece;
  std::vector<char> buffer(paced ? kBackgroundPiece : std::size_t{1} << 20);
  while (size > 0) {
    const auto begun = std::chrono::steady_clock::now();
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), size));
    DWORD got = 0;
    if (!::ReadFile(in, buffer.data(), want, &got, nullptr)) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buffer.data(), got)) return false;
    size -= got;
    if (paced) {
      if (!::FlushFileBuffers(out)) return false;
      std::this_thread::sleep_for(std::chrono::steady_clock::now() - begun);
    }
  }
  return true;
}

// The temporary file, made afresh. A live copier of the same file holds its
// own open without sharing, so it can be neither removed nor opened
// (ERROR_SHARING_VIOLATION stands). Whatever else is there, a leftover of a
// killed copier or anything planted, is removed (a link itself, never what
// it leads to) and a new file made where no name exists. A folder with
// anything in it is not ours to clear: ERROR_DIRECTORY, and the caller moves
// on to another name.
TUniqueHandle OpenTemporary(const std::u16string& path) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    TUniqueHandle out(::CreateFileW(Wide(path), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (out || ::GetLastError() != ERROR_FILE_EXISTS) return out;
    const DWORD existing = ::GetFileAttributesW(Wide(path));
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (!::RemoveDirectoryW(Wide(path)) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        ::SetLastError(ERROR_DIRECTORY);
        return TUniqueHandle();
      }
      continue;
    }
    ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);  // a read-only leftover deletes too
    if (!::DeleteFileW(Wide(path)) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return TUniqueHandle();
  }
  ::SetLastError(ERROR_BUSY);
  return TUniqueHandle();
}

void RemoveTemporary(const std::u16string& path) {
  ::SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(Wide(path));
}

// CopyFileW's answers for an existing destination: a read-only file or a
// folder is refused with access denied, and any file when it must not be
// replaced.
bool MayWriteOver(const std::u16string& to, bool failIfExists) {
  const DWORD existing = ::GetFileAttributesW(Wide(to));
  if (existing == INVALID_FILE_ATTRIBUTES) return true;
  if (failIfExists) return Fail(ERROR_FILE_EXISTS);
  if ((existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return Fail(ERROR_ACCESS_DENIED);
  return win32::MayFollow(to);
}

// A folder's path with a name in it.
std::u16string Joined(const std::u16string& folder, std::u16string_view name) {
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  return path.append(name);
}

}  // namespace

// The finished temporary file, closed, waiting for its name. Its handle is
// not kept: the times and attributes go on last, when it is closed.
struct TPreparedCopy::State {
  std::u16string temporary;  // extended paths
  std::u16string destination;
  bool replace = false;
  bool pending = true;  // not named yet

  ~State() {
    if (pending) RemoveTemporary(temporary);
  }
};

bool DirectoryExists(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return false;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || Fail(ERROR_DIRECTORY);
}

bool FileExists(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return false;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || Fail(ERROR_FILE_NOT_FOUND);
}

// Pipes and devices live in namespaces of their own (\\.\pipe\, \\.\):
// no name in a folder reaches one, and a device name such as NUL in a
// folder path is refused by DeleteFileW and by the opens of files.
bool IsSpecialFile(std::u16string_view /*path*/) { return false; }

bool GetFileInfo(std::u16string_view path, TFileInfo& info) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  info.Size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  info.LastWriteTime = win32::FromFileTime(data.ftLastWriteTime);
  return true;
}

bool DeleteFile(std::u16string_view path) {
  const std::u16string extended = win32::ExtendedPath(path);
  return !extended.empty() && ::DeleteFileW(Wide(extended)) != 0;
}

bool ForceDirectories(std::u16string_view path) {
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  std::u16string extended = win32::ExtendedPath(path);
  if (extended.empty()) return false;
  while (extended.size() > RootLength(extended) && extended.back() == u'\\') extended.pop_back();
  // Top down, each level made only where it is missing.
  for (std::size_t end = RootLength(extended); end <= extended.size();) {
    std::size_t next = extended.find(u'\\', end);
    if (next == std::u16string::npos) next = extended.size();
    const std::u16string level = extended.substr(0, next);
    end = next + 1;
    if (level.size() < RootLength(extended) || level.back() == u'\\') continue;
    if (::CreateDirectoryW(Wide(level), nullptr)) continue;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return false;
    // There already, or refused (a drive root, a folder we may not write but
    // may pass): only a folder there lets the path go on.
    if (!win32::MayFollow(level)) return false;
    const DWORD attributes = ::GetFileAttributesW(Wide(level));
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(error);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Fail(ERROR_DIRECTORY);
  }
  return true;
}

// Flushing a whole volume needs the right to open it, which only
// administrators have; an ordinary account gets the access error back.
bool FlushFileSystem(std::u16string_view folder) {
  std::u16string extended = win32::ExtendedPath(folder);
  if (extended.empty()) return false;
  wchar_t volume[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(Wide(extended), volume, MAX_PATH)) return false;
  std::u16string device = reinterpret_cast<const char16_t*>(volume);
  if (device.starts_with(u"\\\\?\\")) device.erase(0, 4);
  while (!device.empty() && device.back() == u'\\') device.pop_back();
  if (device.size() != 2 || device[1] != u':') return Fail(ERROR_NOT_SUPPORTED);  // not a drive letter
  const TUniqueHandle handle(::CreateFileW(Wide(u"\\\\.\\" + device), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
  return handle && ::FlushFileBuffers(handle.Get()) != 0;
}

TStatus PrepareCopy(std::u16string_view source, std::u16string_view destination, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing) {
  prepared = TPreparedCopy();
  if (destination.empty() || destination.back() == u'\\') return TStatus::FromLast(Fail(ERROR_ACCESS_DENIED));
  std::u16string from;
  if (!Prepare(source, from)) return TStatus::FromLast(false);
  const std::u16string to = win32::ExtendedPath(destination);
  if (to.empty()) return TStatus::FromLast(false);

  // Shared for writing and deleting: a recording still being written is
  // copied as it stands, without getting in its writer's way.
  const TUniqueHandle in(::CreateFileW(Wide(from), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) return TStatus::FromLast(false);
  FILETIME nowFile{};
  ::GetSystemTimeAsFileTime(&nowFile);
  BY_HANDLE_FILE_INFORMATION sourceInfo{};
  if (!::GetFileInformationByHandle(in.Get(), &sourceInfo)) return TStatus::FromLast(false);
  if ((sourceInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return TStatus::FromLast(Fail(ERROR_ACCESS_DENIED));

  if (!MayWriteOver(to, failIfExists)) return TStatus::FromLast(false);

  const std::size_t nameStart = to.rfind(u'\\') + 1;
  const std::string name = ToNative(to.substr(nameStart));
  std::u16string temporary;
  TUniqueHandle out;
  // The first temporary name that no folder blocks (CopyRules.h).
  for (int variant = 0;; ++variant) {
    temporary = to.substr(0, nameStart) + FromNative(common::CopyTemporaryName(name, variant));
    out = OpenTemporary(temporary);
    if (out || ::GetLastError() != ERROR_DIRECTORY || variant == common::kCopyTemporaryVariants) break;
  }
  if (!out) return TStatus::FromLast(false);

  const std::uint64_t size =
      (static_cast<std::uint64_t>(sourceInfo.nFileSizeHigh) << 32) | sourceInfo.nFileSizeLow;
  FILE_BASIC_INFO basic{};
  const TFileTime lastWrite = common::CopyLastWriteTime(win32::FromFileTime(sourceInfo.ftLastWriteTime),
                                                        win32::FromFileTime(nowFile));
  const FILETIME lastWriteFile = win32::ToFileTime(lastWrite);
  basic.LastAccessTime.LowPart = sourceInfo.ftLastAccessTime.dwLowDateTime;
  basic.LastAccessTime.HighPart = static_cast<LONG>(sourceInfo.ftLastAccessTime.dwHighDateTime);
  basic.LastWriteTime.LowPart = lastWriteFile.dwLowDateTime;
  basic.LastWriteTime.HighPart = static_cast<LONG>(lastWriteFile.dwHighDateTime);
  basic.FileAttributes = sourceInfo.dwFileAttributes & kCarriedAttributes;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;

  // The times and attributes go on last, so that no write moves the time.
  bool done = CopyData(in.Get(), out.Get(), size, pacing) &&
              ::SetFileInformationByHandle(out.Get(), FileBasicInfo, &basic, sizeof basic) != 0 &&
              out.Close();
  if (!done) {
    const DWORD error = ::GetLastError();
    out.Reset();
    RemoveTemporary(temporary);
    return TStatus::FromLast(Fail(error));
  }
  auto copy = std::make_unique<TPreparedCopy::State>();
  copy->temporary = temporary;
  copy->destination = to;
  copy->replace = !failIfExists;
  prepared.state_ = std::move(copy);
  return {};
}

TStatus CommitCopy(TPreparedCopy& prepared) {
  if (!prepared) return TStatus::FromLast(Fail(ERROR_INVALID_PARAMETER));
  TPreparedCopy::State& copy = *prepared.state_;
  // An existing destination is looked at again: it may have changed since
  // the copy was prepared. The rename is the only step that shows the copy
  // under its name; with write-through it is on disk when the call returns.
  bool done = !copy.replace || MayWriteOver(copy.destination, false);
  if (done) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (copy.replace ? MOVEFILE_REPLACE_EXISTING : 0);
    done = ::MoveFileExW(Wide(copy.temporary), Wide(copy.destination), flags) != 0;
    if (!done && !copy.replace && ::GetLastError() == ERROR_ALREADY_EXISTS) ::SetLastError(ERROR_FILE_EXISTS);
  }
  if (!done) {
    const DWORD error = ::GetLastError();
    prepared = TPreparedCopy();
    return TStatus::FromLast(Fail(error));
  }
  copy.pending = false;
  return {};
}

TPreparedCopy::TPreparedCopy() = default;
TPreparedCopy::~TPreparedCopy() = default;
TPreparedCopy::TPreparedCopy(TPreparedCopy&& other) noexcept = default;
TPreparedCopy& TPreparedCopy::operator=(TPreparedCopy&& other) noexcept = default;
TPreparedCopy::operator bool() const { return state_ && state_->pending; }

TFolder::TFolder() = default;
TFolder::~TFolder() = default;
TFolder::TFolder(TFolder&& other) noexcept = default;
TFolder& TFolder::operator=(TFolder&& other) noexcept = default;
TFolder::operator bool() const { return state_ && state_->isFolder; }

TFolder::TFolder(std::u16string_view path) : state_(std::make_unique<State>()) {
  state_->path = path;
  state_->isFolder = DirectoryExists(path);
}

TFolder TFolder::Force(std::u16string_view path, bool& made) {
  TFolder folder(path);
  made = false;
  if (folder) return folder;
  const bool missing = IsNotFoundError(platform::GetLastError());
  folder.state_->isFolder = ForceDirectories(path);
  made = folder.state_->isFolder && missing;
  folder.state_->made = made;
  return folder;
}

bool FlushFileSystem(const TFolder& folder) {
  return FlushFileSystem(folder.state_ ? folder.state_->path : std::u16string());
}

bool GetFileInfo(const TFolder& folder, std::u16string_view name, TFileInfo& info) {
  return GetFileInfo(Joined(folder.state_ ? folder.state_->path : std::u16string(), name), info);
}

TStatus PrepareCopy(const TFolder& sourceFolder, std::u16string_view sourceName,
                    const TFolder& destinationFolder, std::u16string_view destinationName, bool failIfExists,
                    TPreparedCopy& prepared, TCopyPacing pacing) {
  return PrepareCopy(
      Joined(sourceFolder.state_ ? sourceFolder.state_->path : std::u16string(), sourceName),
      Joined(destinationFolder.state_ ? destinationFolder.state_->path : std::u16string(), destinationName),
      failIfExists, prepared, pacing);
}

namespace {

// Opened without sharing: a live copier holds its temporary file open so while
// it writes, and the open then fails. Never through a reparse point.
void RemoveLeftover(const std::u16string& path, const FILETIME& writtenBefore) {
  const TUniqueHandle file(::CreateFileW(Wide(path), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      info.nNumberOfLinks != 1 || ::CompareFileTime(&info.ftLastWriteTime, &writtenBefore) >= 0) {
    return;
  }
  // The copy of a read-only recording is read-only, and refuses deletion so.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic)) return;
  }
  FILE_DISPOSITION_INFO disposition{TRUE};  // its one member's name is a macro of <windows.h>
  ::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

TFileTime FileTimeNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return win32::FromFileTime(now);
}

// Windows has no owner rule for the temporary names: OpenTemporary removes
// whatever it finds at one, and so may this.
void RemoveCopyLeftovers(const TFolder& folder, const TFileTime& writtenBefore) {
  if (!folder || folder.state_->made) return;
  const std::u16string extended = win32::ExtendedPath(folder.state_->path);
  if (extended.empty()) return;
  const FILETIME before = win32::ToFileTime(writtenBefore);
  std::vector<std::u16string> names;
  {
    WIN32_FIND_DATAW found{};
    const win32::TUniqueFindHandle search(::FindFirstFileW(Wide(Joined(extended, u".*")), &found));
    if (!search) return;
    do {
      const std::u16string name = FromWide(found.cFileName, std::wcslen(found.cFileName));
      if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
          IsCopyTemporaryName(name) && ::CompareFileTime(&found.ftLastWriteTime, &before) < 0) {
        names.push_back(name);
      }
    } while (::FindNextFileW(search.Get(), &found));
  }
  for (const std::u16string& name : names) RemoveLeftover(Joined(extended, name), before);
}

}  // namespace platform

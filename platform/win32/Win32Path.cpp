/*
 * Turns paths into the extended form the other Windows files pass to system calls, converts file
 * times to and from seconds and nanoseconds since 1970, and decides whether a link may be
 * followed. A caller extends a path first and stops if the result is empty, then hands it to
 * MayFollow, which judges a link by its owner.
 */
#include "platform/win32/Win32Path.h"

#include <aclapi.h>

#include <cstdint>
#include <vector>

#include "platform/SystemError.h"
#include "platform/win32/UniqueHandle.h"

namespace platform::win32 {

namespace {

// A FILETIME counts ticks of 100 nanoseconds from the start of 1601.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;

// Accepts the Administrators group, the local system account and the user this process runs as. If
// the user can't be read, the answer is no.
bool IsTrustedOwner(PSID owner) {
  if (owner == nullptr) return false;
  if (::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(owner, WinLocalSystemSid))
    return true;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const TUniqueHandle tokenOwner(token);
  // This call has no buffer and is expected to fail; it leaves the needed byte count in size.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return false;
  return ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) != 0;
}

}  // namespace

// Returns an empty string on failure. A path already in extended form comes back unchanged, so
// extending twice does no harm.
std::u16string ExtendedPath(std::u16string_view path) {
  const std::u16string given(path);
  if (given.starts_with(u"\\\\?\\")) return given;
  DWORD size = ::GetFullPathNameW(Wide(given), 0, nullptr, nullptr);
  std::u16string full;
  for (;;) {
    if (size == 0) return {};
    full.resize(size);
    const DWORD length =
        ::GetFullPathNameW(Wide(given), size, reinterpret_cast<wchar_t*>(full.data()), nullptr);
    if (length == 0) return {};
    // On success the length leaves out the closing null and is below size; otherwise it is the
    // size needed, and the loop tries again.
    if (length < size) {
      full.resize(length);
      break;
    }
    size = length;
  }
  if (full.starts_with(u"\\\\.\\")) return full;  // a device: left as it is
  if (full.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + full.substr(2);
  return u"\\\\?\\" + full;
}

// Counts the root with its closing backslash: 7 for "\\?\C:\dir", 21 for
// "\\?\UNC\server\share\dir". Without that backslash the whole path is the root.
std::size_t RootLength(const std::u16string& extended) {
  if (extended.starts_with(u"\\\\?\\UNC\\")) {
    std::size_t end = extended.find(u'\\', 8);                             // after the server
    if (end != std::u16string::npos) end = extended.find(u'\\', end + 1);  // after the share
    return end == std::u16string::npos ? extended.size() : end + 1;
  }
  const std::size_t end = extended.find(u'\\', 4);
  return end == std::u16string::npos ? extended.size() : end + 1;
}

TFileTime FromFileTime(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime) -
      kSeconds1601To1970 * kTicksPerSecond;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  // Division rounds toward zero, but nanoseconds must not be negative: one tick before 1970
  // becomes second -1 and 999,999,900 nanoseconds.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  TFileTime result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

FILETIME ToFileTime(const TFileTime& time) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(
      (static_cast<std::int64_t>(time.tv_sec) + kSeconds1601To1970) * kTicksPerSecond + time.tv_nsec / 100);
  FILETIME result{};
  result.dwLowDateTime = static_cast<DWORD>(ticks);
  result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return result;
}

bool MayFollow(const std::u16string& extendedPath) {
  const DWORD attributes = ::GetFileAttributesW(Wide(extendedPath));
  // A path whose attributes can't be read passes too, leaving the caller's own open to report the
  // error.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // Opens the link itself, not its target, so the owner read below is the link's. READ_CONTROL is
  // enough for that.
  const TUniqueHandle link(::CreateFileW(
      Wide(extendedPath), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  bool trusted = false;
  if (link && ::GetSecurityInfo(link.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
    // The owner points into the descriptor, so it is checked before the descriptor is freed.
    trusted = IsTrustedOwner(owner);
    ::LocalFree(descriptor);
  }
  // Set last, after the calls above that could overwrite it. A link that can't be opened or
  // queried is refused as well.
  if (!trusted) SetLastError(kErrorLinkNotFollowed);
  return trusted;
}

}  // namespace platform::win32

// The backup fixture's system calls on Windows. Times there are FILETIMEs:
// 100 ns steps from 1601, universal time.

#include "platform/win32/WindowsApi.h"

#include "platform/win32/UniqueHandle.h"
#include "tests/engine/BackupFixture.h"

namespace {

constexpr long long kTicksPerSecond = 10'000'000;
// The 134,774 days from 1601 to 1970, where tv_sec starts counting: 134,774 * 86,400 s *
// 10,000,000 ticks.
constexpr long long kTicksTo1970 = 116'444'736'000'000'000LL;

// Steps finer than 100 ns are cut off: {1 s, 250 ns} becomes the 1970 offset plus 10,000,002
// ticks. The casts then store the lower and the upper 32 bits apart.
FILETIME ToFileTime(const platform::TFileTime& time) {
  const long long ticks = kTicksTo1970 + time.tv_sec * kTicksPerSecond + time.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

platform::TFileTime FromFileTime(const FILETIME& time) {
  // The high half is widened before the shift, since a DWORD has just 32 bits and would lose every
  // one of them.
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                             time.dwLowDateTime) -
      kTicksTo1970;
  return platform::TFileTime{static_cast<time_t>(ticks / kTicksPerSecond),
                             static_cast<long>(ticks % kTicksPerSecond * 100)};
}

}  // namespace

const int kErrorNotFound = ERROR_FILE_NOT_FOUND;
const int kErrorAccessDenied = ERROR_ACCESS_DENIED;

std::u16string Wide(const fs::path& path) { return path.u16string(); }

fs::path PathOf(std::u16string_view text) { return fs::path(std::u16string(text)); }

// SetFileAttributesW replaces the whole set, so the present attributes are read first and the
// hidden bit is added to them. A failed assertion leaves this helper only, not the test that
// called it.
void BackupFixture::MarkHidden(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN)) << path;
}

void BackupFixture::SetTimes(const fs::path& path, const platform::TFileTime& lastAccess,
                             const platform::TFileTime& lastWrite) {
  // Backup semantics open folders too.
  const platform::win32::TUniqueHandle file(::CreateFileW(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(file) << path;
  const FILETIME access = ToFileTime(lastAccess);
  const FILETIME write = ToFileTime(lastWrite);
  // The null pointer stands for the creation time, which stays as it is.
  ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, &access, &write)) << path;
}

// The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
platform::TFileTime BackupFixture::StatTime(const fs::path& path, bool lastAccess) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << path;
  return FromFileTime(lastAccess ? data.ftLastAccessTime : data.ftLastWriteTime);
}

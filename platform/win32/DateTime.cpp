// The system's side of date-time values: the clock, the local time zone and
// the date and time separators of the user's locale.

#include "platform/DateTime.h"

#include "platform/win32/WindowsApi.h"

#include <cstdint>

#include "platform/common/SystemCalls.h"
#include "platform/win32/Win32Path.h"

namespace platform {
namespace {

// The locale's separator when it is one ASCII punctuation character, as on
// POSIX: the log's code page must hold it, and a longer one is no separator
// in our sense.
char16_t LocaleSeparator(LCTYPE type, char16_t fallback) {
  wchar_t text[8] = {};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 8);
  if (length != 2) return fallback;  // one character and the terminating NUL
  const wchar_t c = text[0];
  const bool punctuation = (c >= L'!' && c <= L'/') || (c >= L':' && c <= L'@') || (c >= L'[' && c <= L'`') ||
                           (c >= L'{' && c <= L'~');
  return punctuation ? static_cast<char16_t>(c) : fallback;
}

}  // namespace

TFormatSettings LocaleFormatSettings() {
  TFormatSettings settings;
  settings.DateSeparator = LocaleSeparator(LOCALE_SDATE, settings.DateSeparator);
  settings.TimeSeparator = LocaleSeparator(LOCALE_STIME, settings.TimeSeparator);
  return settings;
}

std::optional<os::TLocalTime> os::LocalNow() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  TLocalTime time;
  time.Year = local.wYear;
  time.Month = local.wMonth;
  time.Day = local.wDay;
  time.Hour = local.wHour;
  time.Minute = local.wMinute;
  time.Second = local.wSecond;
  time.Millisecond = local.wMilliseconds;
  return time;
}

double os::SteadySeconds() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

long os::UtcOffsetAt(std::time_t instant) {
  const FILETIME universalFile = win32::ToFileTime(TFileTime{instant, 0});
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  FILETIME localFile{};
  // The zone's rules for that year, daylight saving time included.
  if (!::FileTimeToSystemTime(&universalFile, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !::SystemTimeToFileTime(&local, &localFile))
    return 0;
  return static_cast<long>(win32::FromFileTime(localFile).tv_sec - instant);
}

}  // namespace platform

// The system's side of date-time values: the clock, the local time zone and
// the date and time separators of the user's locale.

#include "platform/DateTime.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/UniqueResource.h"
#include "platform/common/SystemCalls.h"

namespace platform {
namespace {

// The literal character that stands between the first two fields of a
// strftime-style format, e.g. '.' in "%d.%m.%Y". Only a single ASCII
// punctuation character counts: formats such as "%Y年%m月%d日" have no
// separator in our sense, and the log's code page must be able to hold it.
char16_t SeparatorOf(const char* format, char16_t fallback) {
  if (format == nullptr) return fallback;
  const std::string_view text(format);
  std::size_t pos = 0;
  bool seenField = false;
  std::string literal;
  while (pos < text.size()) {
    if (text[pos] == '%' && pos + 1 < text.size()) {
      ++pos;
      // Flags, width and the E/O modifiers that glibc formats may carry.
      while (pos < text.size() &&
             std::string_view("-_0^#EO123456789").find(text[pos]) != std::string_view::npos)
        ++pos;
      if (pos >= text.size()) break;
      const char conversion = text[pos++];
      if (conversion == '%') {
        if (seenField) literal += '%';
        continue;
      }
      // Composite conversions carry their own separator.
      if (conversion == 'D') return u'/';
      if (conversion == 'F') return u'-';
      if (conversion == 'T' || conversion == 'R' || conversion == 'r') return u':';
      if (seenField) break;
      seenField = true;
      continue;
    }
    if (seenField && text[pos] != ' ') literal += text[pos];
    ++pos;
  }
  if (literal.size() == 1) {
    const auto c = static_cast<unsigned char>(literal[0]);
    if (c < 0x80 && std::ispunct(c)) return static_cast<char16_t>(c);
  }
  return fallback;
}

struct TLocaleTraits {
  using THandle = locale_t;
  static locale_t None() { return static_cast<locale_t>(nullptr); }
  static bool IsValid(locale_t locale) { return locale != static_cast<locale_t>(nullptr); }
  static bool Close(locale_t locale) {
    ::freelocale(locale);
    return true;
  }
  static void Discard(locale_t locale) { ::freelocale(locale); }
};
using TUniqueLocale = TUniqueResource<TLocaleTraits>;

}  // namespace

TFormatSettings LocaleFormatSettings() {
  TFormatSettings settings;
  // The process locale is left alone (setlocale would affect the whole
  // program); the environment's LC_TIME is read into a private locale.
  const TUniqueLocale locale(newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr)));
  if (!locale) return settings;
  settings.DateSeparator = SeparatorOf(nl_langinfo_l(D_FMT, locale.Get()), settings.DateSeparator);
  settings.TimeSeparator = SeparatorOf(nl_langinfo_l(T_FMT, locale.Get()), settings.TimeSeparator);
  return settings;
}

std::optional<os::TLocalTime> os::LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (localtime_r(&now.tv_sec, &local) == nullptr) return std::nullopt;
  TLocalTime time;
  time.Year = local.tm_year + 1900;
  time.Month = static_cast<unsigned>(local.tm_mon + 1);
  time.Day = static_cast<unsigned>(local.tm_mday);
  time.Hour = static_cast<unsigned>(local.tm_hour);
  time.Minute = static_cast<unsigned>(local.tm_min);
  time.Second = static_cast<unsigned>(local.tm_sec);
  time.Millisecond = static_cast<unsigned>(now.tv_nsec / 1'000'000);
  return time;
}

double os::SteadySeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long os::UtcOffsetAt(std::time_t instant) {
  tm local{};
  return localtime_r(&instant, &local) != nullptr ? local.tm_gmtoff : 0;
}

}  // namespace platform

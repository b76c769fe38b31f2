#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/common/SystemCalls.h"

namespace platform {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr std::int64_t kSecondsPerDayInt = 86'400;

// Day zero of a date-time value.
constexpr sys_days kEpoch = sys_days{std::chrono::year{1899} / 12 / 30};

// Beyond this many days the calendar types leave their year range; such
// values only come from garbage arithmetic and are clamped rather than crash.
constexpr double kMaxDays = 10'000'000.0;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A value split into whole days and milliseconds of the day. The value is
// rounded to the nearest millisecond first: a difference such as
// 14:03:09 - 14:03:07 is a hair below two seconds in binary floating point,
// and truncating it straight away would show one second.
struct TSplit {
  std::int64_t days;
  std::int64_t msOfDay;
};

TSplit SplitValue(TDateTime value) {
  if (!std::isfinite(value)) value = 0.0;
  value = std::clamp(value, -kMaxDays, kMaxDays);
  const std::int64_t totalMs = std::llround(value * static_cast<double>(kMsPerDay));
  const std::int64_t days = FloorDiv(totalMs, kMsPerDay);
  return {days, totalMs - days * kMsPerDay};
}

year_month_day CalendarDate(std::int64_t days) { return year_month_day{kEpoch + std::chrono::days{days}}; }

struct TFields {
  int year;
  unsigned month, day, hour, minute, second;
};

TFields Decompose(TDateTime value) {
  const TSplit split = SplitValue(value);
  const year_month_day ymd = CalendarDate(split.days);
  const auto seconds = static_cast<unsigned>(split.msOfDay / 1000);
  return {static_cast<int>(ymd.year()),
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          seconds / 3600,
          seconds / 60 % 60,
          seconds % 60};
}

TFormatSettings& CurrentFormatSettings() {
  static TFormatSettings settings = LocaleFormatSettings();
  return settings;
}

// Set from the main thread before any worker reads it; never changed while a
// run is going.
TClock& CurrentClock() {
  static TClock clock;
  return clock;
}

TClock& CurrentSteadyClock() {
  static TClock clock;
  return clock;
}

TDateTime SystemNow() {
  const std::optional<os::TLocalTime> local = os::LocalNow();
  if (!local) return 0.0;
  const year_month_day ymd{std::chrono::year{local->Year}, std::chrono::month{local->Month},
                           std::chrono::day{local->Day}};
  const auto days = (sys_days{ymd} - kEpoch).count();
  // A leap second is shown as the last second of its minute.
  const unsigned second = std::min(local->Second, 59u);
  return static_cast<double>(days) + EncodeTime(local->Hour, local->Minute, second, local->Millisecond);
}

void AppendNumber(std::u16string& out, long long value, std::size_t minDigits) {
  std::u16string digits = IntToStr(value < 0 ? -value : value);
  if (value < 0) out += u'-';
  if (digits.size() < minDigits) out.append(minDigits - digits.size(), u'0');
  out += digits;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c; }

}  // namespace

const TFormatSettings& FormatSettings() { return CurrentFormatSettings(); }

void SetFormatSettings(const TFormatSettings& settings) { CurrentFormatSettings() = settings; }

TDateTime Now() {
  const TClock& clock = CurrentClock();
  return clock ? clock() : SystemNow();
}

TDateTime Date() { return DateOf(Now()); }

void SetClock(TClock clock) { CurrentClock() = std::move(clock); }

TDateTime SteadyNow() {
  const TClock& clock = CurrentSteadyClock();
  if (clock) return clock();
  return os::SteadySeconds() / kSecondsPerDay;
}

void SetSteadyClock(TClock clock) { CurrentSteadyClock() = std::move(clock); }

TDateTime EncodeDate(int year, unsigned month, unsigned day) {
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  if (year < -32767 || year > 32767 || month > 12 || day > 31 || !ymd.ok()) {
    throw EConvertError(u"Invalid date " + IntToStr(year) + u"-" + IntToStr(month) + u"-" + IntToStr(day));
  }
  return static_cast<double>((sys_days{ymd} - kEpoch).count());
}

TDateTime EncodeTime(unsigned hour, unsigned minute, unsigned second, unsigned millisecond) {
  if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) {
    throw EConvertError(u"Invalid time " + IntToStr(hour) + u":" + IntToStr(minute) + u":" +
                        IntToStr(second) + u"." + IntToStr(millisecond));
  }
  const std::int64_t ms = ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + millisecond;
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day) {
  const year_month_day ymd = CalendarDate(SplitValue(value).days);
  year = static_cast<int>(ymd.year());
  month = static_cast<unsigned>(ymd.month());
  day = static_cast<unsigned>(ymd.day());
}

void DecodeTime(TDateTime value, unsigned& hour, unsigned& minute, unsigned& second, unsigned& millisecond) {
  const auto ms = static_cast<unsigned>(SplitValue(value).msOfDay);
  hour = ms / 3'600'000;
  minute = ms / 60'000 % 60;
  second = ms / 1000 % 60;
  millisecond = ms % 1000;
}

TDateTime DateOf(TDateTime value) { return static_cast<double>(SplitValue(value).days); }

TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(SplitValue(value).msOfDay) / static_cast<double>(kMsPerDay);
}

std::u16string FormatDateTime(std::u16string_view pattern, TDateTime value, const TFormatSettings& settings) {
  const TFields f = Decompose(value);
  std::u16string out;
  char16_t lastToken = 0;  // literals in between do not count, so "hh:mm" is minutes
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const char16_t c = pattern[pos];
    const char16_t token = Upper(c);
    std::size_t run = 1;
    while (pos + run < pattern.size() && Upper(pattern[pos + run]) == token) ++run;
    switch (token) {
      case u'Y':
        // A run of three or more is the full year, one or two the short year.
        if (run >= 3) {
          AppendNumber(out, f.year, 4);
        } else {
          AppendNumber(out, ((f.year % 100) + 100) % 100, 2);
        }
        break;
      case u'M':
      case u'D':
      case u'H':
      case u'N':
      case u'S': {
        run = std::min<std::size_t>(run, 2);
        unsigned number = 0;
        if (token == u'M') {
          number = lastToken == u'H' ? f.minute : f.month;
        } else if (token == u'D') {
          number = f.day;
        } else if (token == u'H') {
          number = f.hour;
        } else if (token == u'N') {
          number = f.minute;
        } else {
          number = f.second;
        }
        AppendNumber(out, number, run);
        break;
      }
      case u'/': out.append(run, settings.DateSeparator); break;
      case u':': out.append(run, settings.TimeSeparator); break;
      default: out.append(pattern.substr(pos, run)); break;
    }
    if (token == u'Y' || token == u'M' || token == u'D' || token == u'H' || token == u'N' || token == u'S')
      lastToken = token;
    pos += run;
  }
  return out;
}

TDateTime FileTimeToComparableDateTime(const TFileTime& time) {
  // The UTC offset of that very instant, so that a summer file and a winter
  // file each get the offset they were written under.
  const long offset = os::UtcOffsetAt(time.tv_sec);
  // tv_nsec is always 0..999999999, so tv_sec is already the floor.
  const std::int64_t localSeconds = static_cast<std::int64_t>(time.tv_sec) + offset;
  // File times are compared at a two-second resolution, the step of the
  // packed date-time that file systems such as FAT store, so that a copy on
  // such a volume still compares equal to its source.
  const std::int64_t even = FloorDiv(localSeconds, 2) * 2;
  const std::int64_t unixDays = FloorDiv(even, kSecondsPerDayInt);
  const std::int64_t secondOfDay = even - unixDays * kSecondsPerDayInt;
  const auto unixEpochDays = (sys_days{std::chrono::year{1970} / 1 / 1} - kEpoch).count();
  return static_cast<double>(unixDays + unixEpochDays) + static_cast<double>(secondOfDay) / kSecondsPerDay;
}

}  // namespace platform

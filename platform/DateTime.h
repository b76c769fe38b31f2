#pragma once
// Date-time values: a double counting days since 30 December 1899 00:00 in
// local time, the fraction being the time of day. The clock and the regional
// separators can be replaced, so that tests never read the real ones.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileTime.h"

namespace platform {

using TDateTime = double;

constexpr double kSecondsPerDay = 86400.0;
// 23:59:59 as a time of day: the end of a range's last day.
constexpr double kEndOfDay = 86399.0 / kSecondsPerDay;

struct TFormatSettings {
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
};

// The separators of the user's locale where it defines them, else "/" and ":".
TFormatSettings LocaleFormatSettings();

// The settings used by default; start as LocaleFormatSettings().
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// The clock. Now() is local date and time; Date() is today, time part zero.
using TClock = std::function<TDateTime()>;
TDateTime Now();
TDateTime Date();
void SetClock(TClock clock);  // an empty clock restores the system clock

// A clock for durations, in days from an arbitrary start. Unlike local time it
// never jumps, at a clock change or a correction, so a duration measured with
// it is the real one.
TDateTime SteadyNow();
void SetSteadyClock(TClock clock);  // an empty clock restores the system's

// A duration as the count of days a date-time value adds.
template <class Rep, class Period>
constexpr TDateTime DaysOf(std::chrono::duration<Rep, Period> duration) {
  return std::chrono::duration<double, std::ratio<86400>>(duration).count();
}

// Calendar arithmetic (proleptic Gregorian).
TDateTime EncodeDate(int year, unsigned month, unsigned day);
TDateTime EncodeTime(unsigned hour, unsigned minute, unsigned second, unsigned millisecond = 0);
void DecodeDate(TDateTime value, int& year, unsigned& month, unsigned& day);
void DecodeTime(TDateTime value, unsigned& hour, unsigned& minute, unsigned& second, unsigned& millisecond);
TDateTime DateOf(TDateTime value);  // the whole-day part
TDateTime TimeOf(TDateTime value);  // the time of day, 0 <= t < 1

// Formats by pattern: yyyy, yy, mm/m (month, or minutes right after an hour),
// dd/d, hh/h and HH (hour 00-23), nn/n (minutes), ss/s; "/" and ":" are
// replaced by the separators; every other character is copied unchanged.
// Fractions of a second are dropped, never rounded up.
std::u16string FormatDateTime(std::u16string_view pattern, TDateTime value,
                              const TFormatSettings& settings = FormatSettings());

// A file's last-write time as the local date-time value that file comparisons
// use: local time floored to an even second, as a packed file date holds it.
// Works for every year, not only those a packed date can hold.
TDateTime FileTimeToComparableDateTime(const TFileTime& time);

}  // namespace platform

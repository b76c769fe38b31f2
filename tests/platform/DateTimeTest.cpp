// The calendar, the formatting by pattern and the replaceable clock: the
// same on every system.

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "tests/platform/SystemHelpers.h"

namespace platform {
namespace {

// Days and the fraction of a day simply add up: noon on 31 December 2024 is 45657.5. The fraction
// counts forward before the epoch too, so noon on 1 June 1850 is -18109 + 0.5 = -18108.5.
TDateTime At(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
             unsigned second = 0, unsigned ms = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, ms);
}

TEST(DateTimeCalendar, EncodesDaysSinceTheEpoch) {
  struct Case {
    int year;
    unsigned month, day;
    double value;
  };
  // Day 0 is 30 December 1899. The rows take in a leap day in a century year, a date before the
  // epoch and one far ahead.
  const Case cases[] = {
      {1899, 12, 30, 0},     {1900, 1, 1, 2},      {1970, 1, 1, 25569}, {2000, 2, 29, 36585},
      {2024, 12, 31, 45657}, {1850, 6, 1, -18109}, {2150, 1, 1, 91313},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
    int year = 0;
    unsigned month = 0, day = 0;
    // Three quarters of a day must not change the date. For 1850 the value is -18108.25, which
    // still has to give day -18109, so the decoding must round down and not towards zero.
    DecodeDate(c.value + 0.75, year, month, day);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
}

TEST(DateTimeCalendar, RejectsDatesAndTimesThatDoNotExist) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  // 2100 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_THROW(EncodeDate(2100, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 4, 31), EConvertError);
  EXPECT_THROW(EncodeDate(2024, 1, 0), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
  EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  // The last whole second of a day: 23 * 3600 + 59 * 60 + 59 = 86399.
  EXPECT_EQ(EncodeTime(23, 59, 59), 86399 / kSecondsPerDay);
}

TEST(DateTimeCalendar, SplitsDayAndTimeOfDay) {
  const TDateTime value = At(2024, 12, 31, 14, 3, 7, 250);
  EXPECT_EQ(DateOf(value), 45657);
  unsigned hour = 0, minute = 0, second = 0, ms = 0;
  DecodeTime(value, hour, minute, second, ms);
  EXPECT_EQ((std::vector<unsigned>{hour, minute, second, ms}), (std::vector<unsigned>{14, 3, 7, 250}));
  EXPECT_NEAR(TimeOf(value), EncodeTime(14, 3, 7, 250), 1e-12);

  // A value a rounding error short of midnight belongs to the next day, in
  // every part alike.
  const TDateTime almostMidnight = 45658 - 1e-11;
  // Doubles of this size lie about 7.3e-12 days apart, so the value is a single step below 45658,
  // less than a microsecond before midnight. Date, time and text must round alike, or the text
  // could pair the old day with 00:00:00.
  EXPECT_EQ(DateOf(almostMidnight), 45658);
  EXPECT_EQ(TimeOf(almostMidnight), 0);
  EXPECT_EQ(FormatDateTime(u"yyyymmdd hhmmss", almostMidnight), u"20250101 000000");
}

// Day texts name the folders the backup walks by adding one day at a time.
TEST(DateTimeFormat, DayTextsAcrossYearEndsAndLeapDays) {
  struct Walk {
    TDateTime start;
    std::vector<std::u16string> days;
  };
  // The second walk starts at 23:59:59: adding 1.0 keeps the time of day, and even that late no
  // day may be skipped or repeated. The walk from the year 999 needs the leading zero, without
  // which the text would have seven digits.
  const Walk walks[] = {
      {At(2024, 12, 30), {u"20241230", u"20241231", u"20250101", u"20250102"}},
      {At(2024, 12, 30, 23, 59, 59), {u"20241230", u"20241231", u"20250101", u"20250102"}},
      {At(2024, 2, 28), {u"20240228", u"20240229", u"20240301"}},
      {At(2100, 2, 28), {u"21000228", u"21000301"}},
      {At(2000, 2, 28), {u"20000228", u"20000229", u"20000301"}},
      {At(999, 12, 31), {u"09991231", u"10000101"}},
  };
  for (const Walk& walk : walks) {
    TDateTime day = walk.start;
    for (const std::u16string& expected : walk.days) {
      SCOPED_TRACE(ToNative(expected));
      EXPECT_EQ(FormatDateTime(u"yyyymmdd", day), expected);
      day += 1.0;
    }
  }
}

TEST(DateTimeFormat, PatternsWithSeparators) {
  struct Case {
    const char* rule;
    const char16_t* pattern;
    TDateTime value;
    TFormatSettings settings;
    const char16_t* text;
  };
  const TDateTime stamp = At(2024, 12, 31, 14, 3, 7);
  // Month 3, day 5, hour 9 and minute 4 all differ, so a pattern that takes the month for the
  // minute shows at once: "hh:mm" must give 04 and "yyyymmdd" 03.
  const TDateTime early = At(2024, 3, 5, 9, 4, 5);
  const TFormatSettings usual{u'/', u':'};
  const TFormatSettings dots{u'.', u':'};
  // The date separator comes first, then the time separator. They replace "/" and ":" in the
  // pattern, so "mm/dd/yy hh:nn:ss " becomes "12-31-24 14.03.07 ".
  const TFormatSettings dotTime{u'-', u'.'};
  // "mm" is read by the field before it: minutes after an hour, even with other characters in
  // between, and otherwise the month, as in "ss mm".
  const Case cases[] = {
      {"run stamp", u"mm/dd/yy hh:nn:ss ", stamp, usual, u"12/31/24 14:03:07 "},
      {"run stamp with a full stop between date fields", u"mm/dd/yy hh:nn:ss ", stamp, dots,
       u"12.31.24 14:03:07 "},
      {"run stamp with a full stop between time fields", u"mm/dd/yy hh:nn:ss ", stamp, dotTime,
       u"12-31-24 14.03.07 "},
      {"log line time", u"hh:nn:ss ", stamp, usual, u"14:03:07 "},
      {"elapsed time: mm after hh is minutes", u"hh:mm:ss", stamp, usual, u"14:03:07"},
      {"mm after hh with a separator in between", u"hh:mm", early, dotTime, u"09.04"},
      {"mm after hh with other characters in between", u"hh - mm", early, usual, u"09 - 04"},
      {"time text", u"hhmmss", early, usual, u"090405"},
      {"time text, upper-case hour", u"HHmmss", early, usual, u"090405"},
      {"day text: mm after yyyy is the month", u"yyyymmdd", early, usual, u"20240305"},
      {"mm after seconds is the month again", u"ss mm", early, usual, u"05 03"},
      {"single letters drop the leading zero", u"d/m/yyyy h:n:s", early, usual, u"5/3/2024 9:4:5"},
      {"m right after h is the minute", u"h:m", early, usual, u"9:4"},
      {"other characters are copied", u"[yy-dd] T", early, dots, u"[24-05] T"},
      {"hours stay 00-23 past noon", u"hh", At(2024, 1, 1, 23, 0, 0), usual, u"23"},
      {"midnight", u"hh:nn:ss", At(2024, 1, 1), usual, u"00:00:00"},
      {"fractions of a second are dropped", u"hh:nn:ss", At(2024, 1, 1, 14, 3, 7, 999), usual, u"14:03:07"},
      {"short year of 2000", u"yy", At(2000, 1, 1), usual, u"00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(FormatDateTime(c.pattern, c.value, c.settings), c.text);
  }
}

TEST(DateTimeFormat, DefaultSettingsCanBeReplaced) {
  // The default settings are shared by every call that passes none, so they are saved and put
  // back. The check in between is an EXPECT because a failing ASSERT would leave the test before
  // that.
  const TFormatSettings saved = FormatSettings();
  SetFormatSettings({u'.', u'-'});
  EXPECT_EQ(FormatDateTime(u"mm/dd hh:nn", At(2024, 12, 31, 14, 3, 7)), u"12.31 14-03");
  SetFormatSettings(saved);
  EXPECT_EQ(FormatSettings().DateSeparator, saved.DateSeparator);
}

// The summary shows the difference of two instants as a time of day.
TEST(DateTimeFormat, ElapsedTimeIsTheTimeOfDayOfADifference) {
  const TDateTime start = At(2024, 12, 31, 14, 3, 7);
  EXPECT_EQ(FormatDateTime(u"hh:mm:ss", At(2024, 12, 31, 14, 3, 9) - start), u"00:00:02");
  // The difference is one day and one hour, about 1.0417. Only the fraction is shown, so the whole
  // day drops out.
  EXPECT_EQ(FormatDateTime(u"hh:mm:ss", At(2025, 1, 1, 15, 3, 7) - start), u"01:00:00");
  EXPECT_EQ(FormatDateTime(u"hh:mm:ss", start - start), u"00:00:00");
  EXPECT_EQ(FormatDateTime(u"hh:mm:ss", At(2024, 12, 31, 14, 3, 8, 999) - start), u"00:00:01");

  // Whole-second differences must never lose a second to binary rounding,
  // wherever in the day the run starts.
  for (unsigned s = 0; s < 86400 - 10; s += 7) {
    // Splits the second of the day into its fields: 3661 gives 1, 1 and 1.
    const TDateTime from = EncodeDate(2024, 12, 31) + EncodeTime(s / 3600, s / 60 % 60, s % 60);
    for (unsigned delta : {1u, 2u, 10u}) {
      const unsigned t = s + delta;
      const TDateTime to = EncodeDate(2024, 12, 31) + EncodeTime(t / 3600, t / 60 % 60, t % 60);
      // The difference of 10 already has two digits; the others get their leading zero from the
      // literal.
      const std::u16string expected = delta == 10 ? u"00:00:10" : u"00:00:0" + IntToStr(delta);
      if (FormatDateTime(u"hh:mm:ss", to - from) != expected) {
        // Ends at the first mismatch, as a general rounding error could otherwise report thousands
        // of them.
        ADD_FAILURE() << "start second " << s << ", difference " << delta;
        return;
      }
    }
  }
}

TEST(DateTimeFormat, ValuesBeforeTheEpochDoNotCrash) {
  EXPECT_EQ(FormatDateTime(u"yyyymmdd hh:nn:ss", At(1850, 6, 1, 12, 0, 0)), u"18500601 12:00:00");
  // These values lie far beyond any calendar year and any integer type. What the text says is left
  // open; it just has to come back and not be empty.
  EXPECT_FALSE(FormatDateTime(u"yyyymmdd hh:nn:ss", -1e300).empty());
  EXPECT_FALSE(FormatDateTime(u"yyyymmdd hh:nn:ss", 1e300).empty());
}

TEST(DateTimeClock, ReplaceableClock) {
  const TDateTime fixed = At(2024, 12, 31, 14, 3, 7);
  // The replacement serves Now and Date alike, and stays in force until the next SetClock.
  SetClock([fixed] { return fixed; });
  EXPECT_EQ(Now(), fixed);
  EXPECT_EQ(Date(), EncodeDate(2024, 12, 31));

  // An empty function brings the system's clock back, which the rest of this test relies on.
  SetClock({});
  // Read before Now, so that it can serve as the lower bound.
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  const std::tm local = testing_support::LocalTime(before);
  // tm counts years from 1900 and months from 0. Its seconds may reach 60 in a leap second, which
  // EncodeTime refuses, hence the cap at 59.
  const TDateTime expected =
      At(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
         static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
         static_cast<unsigned>(std::min(local.tm_sec, 59)));
  // The expected time has whole seconds only, so Now may be later by a fraction. The 1e-9 days,
  // about 86 microseconds, allow for rounding, and the five seconds below for a slow machine.
  EXPECT_GE(now, expected - 1e-9);
  EXPECT_LT(now, expected + 5 / kSecondsPerDay);
  EXPECT_EQ(DateOf(Date()), Date());
}

}  // namespace
}  // namespace platform

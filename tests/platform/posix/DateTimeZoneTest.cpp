// What the POSIX time functions take from the environment: the time
// locale's separators and the time zone of file times.

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a std::string before the variable is changed, because the pointer
  // getenv returns need not stay valid once setenv or unsetenv has run. A null value removes the
  // variable. Only the pointer to the name is kept, so the name must outlive the object, as a
  // string literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // An empty old_ means the variable did not exist before. It is then removed again rather than
  // set to an empty string, which getenv would report as present.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly after a later scope had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TDateTime At(int year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
             unsigned second = 0, unsigned ms = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, ms);
}

TEST(DateTimeLocale, SeparatorsComeFromTheEnvironmentsTimeLocale) {
  {
    ScopedEnv all("LC_ALL", "C");
    const TFormatSettings settings = LocaleFormatSettings();
    EXPECT_EQ(settings.DateSeparator, u'/');
    EXPECT_EQ(settings.TimeSeparator, u':');
  }
  {
    // A locale that is not installed gives the usual separators.
    ScopedEnv all("LC_ALL", nullptr);
    // LC_ALL takes precedence over LC_TIME, so it has to be unset first or the value set here
    // would have no effect.
    ScopedEnv time("LC_TIME", "xx_NOWHERE.UTF-8");
    const TFormatSettings settings = LocaleFormatSettings();
    EXPECT_EQ(settings.DateSeparator, u'/');
    EXPECT_EQ(settings.TimeSeparator, u':');
  }
}

// File times, under a fixed time zone so the results do not depend on the
// machine's.
class ComparableFileTime : public testing::Test {
 protected:
  // The C library keeps its own parsed copy of TZ, so tzset must follow the change. Calling this
  // twice in a test restores the earlier zone before setting the new one, because emplace destroys
  // the old ScopedEnv first.
  void UseZone(const char* zone) {
    zone_.emplace("TZ", zone);
    tzset();
  }
  // TZ has to be back in place before tzset reads it; in the other order the test's zone would
  // leak into later tests.
  void TearDown() override {
    zone_.reset();
    tzset();
  }

  // Calendar arithmetic instead of mktime keeps the result independent of TZ, and it gives
  // negative counts before 1970: 1969-12-31 23:59:59 becomes -1, to which the nanoseconds still
  // add forwards.
  static std::timespec Utc(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                           unsigned second, long nanoseconds = 0) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const auto seconds =
        date.time_since_epoch() + hours{hour} + minutes{minute} + std::chrono::seconds{second};
    return {static_cast<std::time_t>(duration_cast<std::chrono::seconds>(seconds).count()), nanoseconds};
  }

 private:
  std::optional<ScopedEnv> zone_;
};

TEST_F(ComparableFileTime, FlooredToEvenLocalSeconds) {
  UseZone("UTC0");
  struct Case {
    const char* rule;
    std::timespec time;
    TDateTime value;
  };
  // Rounding must go down, not towards zero. For 1969-12-31 23:59:59.5 the time is -0.5 s, and the
  // even second below it is -2, hence 23:59:58; cutting towards zero would give midnight of 1970.
  const Case cases[] = {
      {"even second", Utc(2024, 12, 31, 10, 0, 0), At(2024, 12, 31, 10, 0, 0)},
      {"odd second floors", Utc(2024, 12, 31, 10, 0, 1, 900'000'000), At(2024, 12, 31, 10, 0, 0)},
      {"next step", Utc(2024, 12, 31, 10, 0, 2), At(2024, 12, 31, 10, 0, 2)},
      {"last step of a day", Utc(2024, 12, 31, 23, 59, 59, 999'999'999), At(2024, 12, 31, 23, 59, 58)},
      {"leap day", Utc(2024, 2, 29, 12, 0, 3), At(2024, 2, 29, 12, 0, 2)},
      {"1970", Utc(1970, 1, 1, 0, 0, 1), At(1970, 1, 1)},
      {"before 1970 floors towards the past", Utc(1969, 12, 31, 23, 59, 59, 500'000'000),
       At(1969, 12, 31, 23, 59, 58)},
      {"before 1980", Utc(1960, 7, 1, 8, 30, 15), At(1960, 7, 1, 8, 30, 14)},
      {"after 2107", Utc(2150, 6, 15, 18, 45, 31), At(2150, 6, 15, 18, 45, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(FileTimeToComparableDateTime(c.time), c.value);
  }
}

TEST_F(ComparableFileTime, SameTwoSecondStepGivesEqualValues) {
  UseZone("UTC0");
  const TDateTime first = FileTimeToComparableDateTime(Utc(2024, 12, 31, 10, 0, 0));
  const TDateTime last = FileTimeToComparableDateTime(Utc(2024, 12, 31, 10, 0, 1, 999'999'999));
  const TDateTime next = FileTimeToComparableDateTime(Utc(2024, 12, 31, 10, 0, 2));
  EXPECT_EQ(first, last);  // exactly: these are compared with ==
  EXPECT_LT(last, next);
}

TEST_F(ComparableFileTime, UsesTheLocalOffsetOfThatInstant) {
  // Five hours west of UTC, four in summer.
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(FileTimeToComparableDateTime(Utc(2024, 12, 31, 19, 3, 7)), At(2024, 12, 31, 14, 3, 6));
  EXPECT_EQ(FileTimeToComparableDateTime(Utc(2024, 7, 1, 18, 3, 7)), At(2024, 7, 1, 14, 3, 6));
  // With five hours taken off, 03:00 on New Year's Day is 22:00 in the previous year, so day,
  // month and year must follow the offset too.
  EXPECT_EQ(FileTimeToComparableDateTime(Utc(2025, 1, 1, 3, 0, 0)), At(2024, 12, 31, 22, 0, 0));
  EXPECT_EQ(FileTimeToComparableDateTime(Utc(2150, 7, 1, 18, 3, 7)), At(2150, 7, 1, 14, 3, 6));
}

}  // namespace
}  // namespace platform

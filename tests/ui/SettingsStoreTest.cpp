// The settings store: first start, the round trip of all nine values with
// their types, and the failure rules of the load and the save.

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "UiTestSupport.h"
#include "engine/TCopyFiles.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

class SettingsStoreTest : public UiTest {
 protected:
  // The loaded pickers are seen only in date/time mode; with the panel
  // hidden the start-up resets them to the maximum-age range.
  std::unique_ptr<TestWindow> LoadedWindow(bool panelShown) {
    // The deferred set-up has already loaded the settings once; the load below is a second one,
    // made with the panel in the wanted state.
    auto window = StartedWindow();
    (*window)->SetDateTimePanelVisible(panelShown);
    (*window)->LoadSettings();
    return window;
  }
};

TEST_F(SettingsStoreTest, FirstStartCreatesTheKeyAndEmptiesTheFields) {
  // Nothing has been written to the test's store yet, so every value the load looks for is
  // missing.
  auto window = StartedWindow();
  EXPECT_EQ(window->View.Texts[TControl::BEdtSourcePath], u"");
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"");
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], u"")
      << "the stored empty text replaces the initial log path";
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"10");
  EXPECT_FALSE(window->View.Checked[TControl::CbxUseDateTime]);
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
  // Opened with false, which does not create the key, so it succeeds only if the start-up made it.
  // Store() would not do here, as it passes true.
  EXPECT_TRUE(platform::TRegistry().OpenKey(settings::Key(), false)) << "the key exists";
}

TEST_F(SettingsStoreTest, AllNineValuesRoundTripWithTheirTypes) {
  {
    // The inner block destroys this window before the second one loads, so the values can reach
    // that one only through the store.
    auto window = StartedWindow();
    // The texts are chosen to be awkward for a store: a quote, a letter outside ASCII, a backslash
    // and, for the log file, an empty text that must stay empty.
    window->Type(TControl::BEdtSourcePath, u"/data/rec \"\u00c4\"");
    window->Type(TControl::BEdtDestinationPath, u"/backup\\x");
    window->Type(TControl::EdtMaxAge, u"-1");
    window->Type(TControl::BEdtLogFile, u"");
    (*window)->SetUseDateTime(true);
    (*window)->SetPickerDate(TControl::DtpStartDate, EncodeDate(2024, 1, 1));
    (*window)->SetPickerTime(TControl::DtpStartTime, 0.5);
    (*window)->SetPickerDate(TControl::DtpEndDate, EncodeDate(2024, 1, 2));
    (*window)->SetPickerTime(TControl::DtpEndTime, EncodeTime(23, 59, 59));
    (*window)->SaveSettings();
  }
  EXPECT_EQ(StoredString(u"Source Path"), u"/data/rec \"\u00c4\"");
  EXPECT_EQ(StoredString(u"Destination Path"), u"/backup\\x");
  EXPECT_EQ(StoredInteger(u"Maximum Days"), -1);
  EXPECT_EQ(StoredString(u"Log File"), u"");
  // Date/times are days since 30 December 1899 with the time as the fraction, so 1 January 2024 is
  // 45292 and noon is 0.5. The literal numbers pin the stored form without relying on EncodeDate.
  EXPECT_EQ(StoredDateTime(u"Start Date"), 45292.0);
  EXPECT_EQ(StoredDateTime(u"Start Time"), 0.5);
  EXPECT_EQ(StoredDateTime(u"End Date"), 45293.0);
  EXPECT_EQ(StoredInteger(u"Use Date/Time"), 1);

  auto window = LoadedWindow(true);
  EXPECT_EQ(window->View.Texts[TControl::BEdtSourcePath], u"/data/rec \"\u00c4\"");
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"/backup\\x");
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"-1");
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], u"");
  EXPECT_EQ(window->View.Pickers[TControl::DtpStartDate], EncodeDate(2024, 1, 1));
  EXPECT_EQ(window->View.Pickers[TControl::DtpStartTime], 0.5);
  EXPECT_EQ(window->View.Pickers[TControl::DtpEndDate], EncodeDate(2024, 1, 2));
  // The end time is 86399/86400 of a day, and is checked through its text of hours, minutes and
  // seconds rather than as a fraction.
  EXPECT_EQ((*window)->EndTimeText, u"235959");
  EXPECT_TRUE(window->View.Checked[TControl::CbxUseDateTime]);
  EXPECT_FALSE(window->View.Enabled[TControl::EdtMaxAge]) << "the box's rule ran when the load ticked it";
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

TEST_F(SettingsStoreTest, MaximumAgeThatIsNoNumberIsStoredAsTen) {
  for (const std::u16string text : {u"", u"abc"}) {
    auto window = StartedWindow();
    window->Type(TControl::EdtMaxAge, text);
    (*window)->SaveSettings();
    // StoredInteger yields nothing for a value of another type, so this also requires that the
    // fallback is stored as an integer and not as the text "10".
    EXPECT_EQ(StoredInteger(u"Maximum Days"), 10) << platform::ToNative(text);
  }
}

// An integer under a name that should hold text is an error the user sees, unlike the malformed
// values in the table further down. The load stops at that first value, so the good destination
// and the age of 3 behind it are never taken over.
TEST_F(SettingsStoreTest, WrongTypedTextEndsTheLoadAndTheStartUp) {
  {
    auto store = Store();
    store->WriteInteger(u"Source Path", 1);
    store->WriteString(u"Destination Path", u"/dst");
    store->WriteInteger(u"Maximum Days", 3);
  }
  // The argument would show the date/time panel, which makes a skipped command line visible in the
  // checks below.
  auto window = StartedWindow({u"/dt"});
  EXPECT_EQ(presenter.Texts(), (std::vector<std::u16string>{u"Invalid data type for 'Source Path'",
                                                            u"'' is not a valid integer value."}));
  EXPECT_EQ(window->View.Texts[TControl::BEdtDestinationPath], u"");
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], u"");
  // The load ended before it reached the log file, so the field still has its design text instead
  // of the empty text a first start leaves.
  EXPECT_EQ(window->View.Texts[TControl::BEdtLogFile], ui::form::Design(TControl::BEdtLogFile).Text);
  EXPECT_FALSE(window->View.PanelVisible) << "the command line is skipped";
  EXPECT_FALSE((*window)->Closed());
}

// One row of the load table: what is put into the store, then the maximum age and the box state
// expected after the load. Write is a plain function pointer, so the lambdas in the table cannot
// capture anything.
struct LoadCase {
  const char* Rule;
  void (*Write)(platform::TRegistry& store);
  const char16_t* MaxAge;
  bool UseDateTime;
};

// GoogleTest finds this by argument-dependent lookup and prints the rule's name for a row instead
// of its raw bytes.
void PrintTo(const LoadCase& row, std::ostream* out) { *out << row.Rule; }

class SettingsLoadTest : public SettingsStoreTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, AbsorbsMissingAndMalformedValuesSilently) {
  const LoadCase& row = GetParam();
  // The store is filled before the window exists, so the start-up's own load meets the malformed
  // value too and must be just as silent.
  row.Write(*Store());
  auto window = LoadedWindow(false);
  EXPECT_EQ(window->View.Texts[TControl::EdtMaxAge], row.MaxAge) << row.Rule;
  EXPECT_EQ(window->View.Checked[TControl::CbxUseDateTime], row.UseDateTime) << row.Rule;
  EXPECT_TRUE(presenter.Messages.empty()) << row.Rule << presenter.Joined();
}

// A complete and valid group, from noon on 1 January to noon on 2 January 2024. Rows that need a
// broken group call this first and then overwrite one value, so that order matters.
void WriteDateGroup(platform::TRegistry& store) {
  store.WriteDateTime(u"Start Date", 45292.0);
  store.WriteDateTime(u"Start Time", 0.5);
  store.WriteDateTime(u"End Date", 45293.0);
  store.WriteDateTime(u"End Time", 0.5);
}

// A maximum age that is missing, of another type or of another size becomes 10, while -1 is a
// valid integer and stays. The eight-byte row uses 4.9e-324, the smallest positive double, whose
// bit pattern is the integer 1: on a little-endian machine a reader that took just the first four
// bytes would show 1 and not 10.
const LoadCase kLoadCases[] = {
    {"missing maximum age", [](platform::TRegistry& store) { store.WriteString(u"Source Path", u"/a"); },
     u"10", false},
    {"maximum age as text", [](platform::TRegistry& store) { store.WriteString(u"Maximum Days", u"5"); },
     u"10", false},
    {"maximum age of eight bytes",
     [](platform::TRegistry& store) { store.WriteDateTime(u"Maximum Days", 4.9e-324); }, u"10", false},
    {"all bits set", [](platform::TRegistry& store) { store.WriteInteger(u"Maximum Days", -1); }, u"-1",
     false},
    {"use date/time non-zero",
     [](platform::TRegistry& store) {
       store.WriteInteger(u"Maximum Days", 2);
       WriteDateGroup(store);
       // Any value but 0 ticks the box, not just the 1 that the save writes.
       store.WriteInteger(u"Use Date/Time", 7);
     },
     u"2", true},
    {"use date/time zero",
     [](platform::TRegistry& store) {
       WriteDateGroup(store);
       store.WriteInteger(u"Use Date/Time", 0);
     },
     u"10", false},
    {"group ends at a missing end time",
     [](platform::TRegistry& store) {
       store.WriteDateTime(u"Start Date", 45292.0);
       store.WriteDateTime(u"Start Time", 0.5);
       store.WriteDateTime(u"End Date", 45293.0);
       // The box is stored as ticked but expected clear: it is read after the four dates and
       // times, and the missing end time ends the group before its turn.
       store.WriteInteger(u"Use Date/Time", 1);
     },
     u"10", false},
    {"group ends at a date that is not a number",
     [](platform::TRegistry& store) {
       WriteDateGroup(store);
       store.WriteDateTime(u"Start Date", std::numeric_limits<double>::quiet_NaN());
       store.WriteInteger(u"Use Date/Time", 1);
     },
     u"10", false},
    {"group ends at a date beyond the calendar",
     [](platform::TRegistry& store) {
       WriteDateGroup(store);
       // The calendar ends on 31 December 9999, which is day 2958465, so this number is finite but
       // has no date.
       store.WriteDateTime(u"End Date", 1e12);
       store.WriteInteger(u"Use Date/Time", 1);
     },
     u"10", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsLoadTest, testing::ValuesIn(kLoadCases));

TEST_F(SettingsStoreTest, StoredDateAndTimeSetOnlyTheirOwnPart) {
  {
    auto store = Store();
    // The stored value is 45292.75. The date picker must take 45292 and drop the fraction, which
    // must not leak into the start time either.
    store->WriteDateTime(u"Start Date", EncodeDate(2024, 1, 1) + 0.75);  // carries 18:00
    store->WriteDateTime(u"Start Time", EncodeDate(2023, 6, 1) + 0.25);  // carries a day
    // Nothing more: the group ends at "End Date".
  }
  auto window = StartedWindow();
  (*window)->SetDateTimePanelVisible(true);
  (*window)->SetUseDateTime(true);
  (*window)->SetPickerDate(TControl::DtpEndDate, EncodeDate(2024, 2, 2));
  (*window)->LoadSettings();
  EXPECT_EQ(window->View.Pickers[TControl::DtpStartDate], EncodeDate(2024, 1, 1));
  EXPECT_EQ(window->View.Pickers[TControl::DtpStartTime], 0.25);
  EXPECT_EQ(window->View.Pickers[TControl::DtpEndDate], EncodeDate(2024, 2, 2))
      << "not read after the first failure";
  // A quarter of a day is 6 hours; the day part of the stored start time is dropped.
  EXPECT_EQ((*window)->StartTimeText, u"060000");
}

}  // namespace

namespace {

// The wait for another backup into the destination is set by hand in the
// store only; anything but a DWORD of 0 or more keeps six hours.
TEST_F(SettingsStoreTest, LockWaitMinutesIsReadForEachRunWithSixHoursByDefault) {
  // The rows run in order on one store, each writing over the value before it. The absent row has
  // to come first, while nothing has been written.
  const struct {
    const char* Rule;
    std::function<void(platform::TRegistry&)> Store;
    std::int32_t Minutes;
  } rows[] = {
      {"absent -> 360", [](platform::TRegistry&) {}, 360},
      {"a number -> that many", [](platform::TRegistry& r) { r.WriteInteger(u"LockWaitMinutes", 45); }, 45},
      {"0 -> gives up at once", [](platform::TRegistry& r) { r.WriteInteger(u"LockWaitMinutes", 0); }, 0},
      {"above 2^31 (negative) -> 360", [](platform::TRegistry& r) { r.WriteInteger(u"LockWaitMinutes", -1); },
       360},
      {"text -> 360", [](platform::TRegistry& r) { r.WriteString(u"LockWaitMinutes", u"45"); }, 360},
  };
  // One window serves all rows and starts before any value is written, so a wait remembered from
  // the start-up would fail every row but those that expect 360.
  auto window = StartedWindow();
  for (const auto& row : rows) {
    row.Store(*Store());
    EXPECT_EQ((*window)->RunLimits().LockWait.count(), row.Minutes) << row.Rule;
  }
}

}  // namespace

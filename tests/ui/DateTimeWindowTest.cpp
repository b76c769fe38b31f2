// The date/time window: the maximum-age range, the picked range, the
// check-box rule and the pickers kept in order. The clock reads 15 March 2024.

#include <ostream>

#include "UiTestSupport.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;
using platform::TDateTime;

// Drives the main form against a fake view and checks its four window texts and the values its
// pickers show. Most tests start a window, type a maximum age or set pickers, run a handler or
// UpdateDateTimeWindow, then compare both sides. Two tables feed the parameterised tests: one
// turns ages into ranges, the other covers the repair of a start that lies after its end. Expected
// days are counted from the test clock, so another clock date would change many of them.
struct MaxAgeCase {
  const char16_t* MaxAge;
  const char16_t* StartDate;
  const char16_t* EndDate;
};

void PrintTo(const MaxAgeCase& row, std::ostream* out) {
  *out << "maximum age " << platform::ToNative(row.MaxAge);
}

class MaxAgeWindowTest : public UiTest, public testing::WithParamInterface<MaxAgeCase> {};

TEST_P(MaxAgeWindowTest, RunsFromMidnightNDaysAgoToTheEndOfToday) {
  const MaxAgeCase& row = GetParam();
  // StartedWindow hands back a pointer, so an arrow on it reaches the test helper (View, Type,
  // Handle), while (*window)-> goes through the helper's own arrow to the form.
  auto window = StartedWindow();
  (*window)->SetPickerTime(TControl::DtpStartTime, EncodeTime(8, 0, 0));
  window->Type(TControl::EdtMaxAge, row.MaxAge);
  (*window)->UpdateDateTimeWindow();
  EXPECT_EQ((*window)->StartDateText, row.StartDate);
  EXPECT_EQ((*window)->StartTimeText, u"000000");
  EXPECT_EQ((*window)->EndDateText, row.EndDate);
  EXPECT_EQ((*window)->EndTimeText, u"235959");
  // The picker was set to 08:00 above, so 0.0 shows that the update writes midnight into the
  // picker as well as into StartTimeText.
  EXPECT_EQ(window->View.Pickers[TControl::DtpStartTime], 0.0);
  EXPECT_EQ(window->View.Pickers[TControl::DtpEndDate], EncodeDate(2024, 3, 15));
}

// Ten days before 15 March is 5 March. A negative age counts forward, so -5 gives a start of 20
// March, after the end, and the range is left that way. $1E is hexadecimal for 30, which leads
// back over the 29 days of February 2024 to 14 February. The largest signed 32-bit number gives 14
// September 1752 instead of a day millions of years back.
INSTANTIATE_TEST_SUITE_P(Table, MaxAgeWindowTest,
                         testing::Values(MaxAgeCase{u"10", u"20240305", u"20240315"},
                                         MaxAgeCase{u"0", u"20240315", u"20240315"},
                                         MaxAgeCase{u"-5", u"20240320", u"20240315"},
                                         MaxAgeCase{u"$1E", u"20240214", u"20240315"},
                                         MaxAgeCase{u"2147483647", u"17520914", u"20240315"}));

class DateTimeWindowTest : public UiTest {
 protected:
  // Each value carries day and time together and goes whole to both the date and the time setter,
  // which are called directly, without an exit handler.
  static void Pick(TestWindow& window, TDateTime start, TDateTime end) {
    window->SetPickerDate(TControl::DtpStartDate, start);
    window->SetPickerTime(TControl::DtpStartTime, start);
    window->SetPickerDate(TControl::DtpEndDate, end);
    window->SetPickerTime(TControl::DtpEndTime, end);
  }
  static TDateTime Shown(TestWindow& window, TControl picker) { return window.View.Pickers[picker]; }
};

TEST_F(DateTimeWindowTest, PickedRangeIsUsedOnlyWithThePanelShownAndTheBoxTicked) {
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"10");
  // The range crosses midnight: 01:15 is earlier in the day than 22:30, yet the end lies after the
  // start, so the times must not be compared without their days.
  const TDateTime start = EncodeDate(2024, 1, 1) + EncodeTime(22, 30, 0);
  const TDateTime end = EncodeDate(2024, 1, 2) + EncodeTime(1, 15, 0);

  (*window)->SetDateTimePanelVisible(true);
  (*window)->SetUseDateTime(true);
  Pick(*window, start, end);
  (*window)->UpdateDateTimeWindow();
  EXPECT_EQ((*window)->StartDateText, u"20240101");
  EXPECT_EQ((*window)->StartTimeText, u"223000");
  EXPECT_EQ((*window)->EndDateText, u"20240102");
  EXPECT_EQ((*window)->EndTimeText, u"011500");
  // The sum equals the start only if the date picker holds just the day and the time picker just
  // the fraction; a whole value in both would count the day twice.
  EXPECT_EQ(Shown(*window, TControl::DtpStartDate) + Shown(*window, TControl::DtpStartTime), start)
      << "pickers left alone";

  (*window)->SetDateTimePanelVisible(false);
  (*window)->UpdateDateTimeWindow();
  // The box is still ticked here, so the hidden panel alone brings back the typed age of 10: 15
  // March less ten days.
  EXPECT_EQ((*window)->StartDateText, u"20240305") << "a hidden panel means maximum age";
}

TEST_F(DateTimeWindowTest, CheckBoxRuleEnablesOneSideAndRecomputes) {
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"2");
  (*window)->SetDateTimePanelVisible(true);
  // The first click ticks the box, which enables the pickers and locks the maximum age; the second
  // click below reverses both.
  window->ClickUseDateTime();
  EXPECT_TRUE(window->View.Enabled[TControl::DtpStartDate]);
  EXPECT_TRUE(window->View.Enabled[TControl::DtpEndTime]);
  EXPECT_FALSE(window->View.Enabled[TControl::EdtMaxAge]);

  // Days far from the typed age make the reset visible: with an age of 2 the start must go from 1
  // January 2020 to 13 March 2024.
  Pick(*window, EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2));
  window->ClickUseDateTime();
  EXPECT_FALSE(window->View.Enabled[TControl::DtpStartDate]);
  EXPECT_TRUE(window->View.Enabled[TControl::EdtMaxAge]);
  EXPECT_EQ(Shown(*window, TControl::DtpStartDate), EncodeDate(2024, 3, 13)) << "clearing resets the pickers";
  EXPECT_TRUE(presenter.Messages.empty());
}

TEST_F(DateTimeWindowTest, MaximumAgeIsOpenExactlyWhileTheRunsGoByIt) {
  // Each step as the user takes it, in the order a user may: the box ticked
  // with the panel hidden, the panel shown and hidden again by the menu.
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"3");
  window->ClickUseDateTime();
  EXPECT_TRUE(window->View.Enabled[TControl::EdtMaxAge]) << "ticked, panel hidden: the runs use the age";
  (*window)->UpdateDateTimeWindow();
  EXPECT_EQ((*window)->StartDateText, u"20240312");

  window->Input.Clicked(TControl::ShowDateTimeoption1);
  EXPECT_FALSE(window->View.Enabled[TControl::EdtMaxAge]) << "ticked, panel shown: the pickers rule";
  window->Input.Clicked(TControl::ShowDateTimeoption1);
  EXPECT_TRUE(window->View.Enabled[TControl::EdtMaxAge]) << "the panel hidden again";

  window->ClickUseDateTime();
  window->Input.Clicked(TControl::ShowDateTimeoption1);
  EXPECT_TRUE(window->View.Enabled[TControl::EdtMaxAge]) << "cleared, panel shown";
  EXPECT_TRUE(presenter.Messages.empty()) << presenter.Joined();
}

TEST_F(DateTimeWindowTest, ConversionErrorLeavesTheEndDayAtTodayAndTheRestAlone) {
  // The rows are no text, no digits, digits with a letter behind them, and a number too large for
  // 32 bits. All must raise the same conversion error.
  for (const std::u16string text : {u"", u"abc", u"12x", u"99999999999"}) {
    auto window = StartedWindow();
    Pick(*window, EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2));
    window->Type(TControl::EdtMaxAge, text);
    try {
      (*window)->UpdateDateTimeWindow();
      // Without this line an update that threw nothing would go unnoticed, since the catch block
      // would never run.
      ADD_FAILURE() << "no error for " << platform::ToNative(text);
    } catch (const platform::EConvertError& error) {
      EXPECT_EQ(error.Message(), u"'" + text + u"' is not a valid integer value");
    }
    // The end day is written before the age is converted, so it already reads 15 March when the
    // error is thrown, while the start day still holds the picked 1 January 2020.
    EXPECT_EQ(Shown(*window, TControl::DtpEndDate), EncodeDate(2024, 3, 15));
    EXPECT_EQ(Shown(*window, TControl::DtpStartDate), EncodeDate(2020, 1, 1));
  }
}

TEST_F(DateTimeWindowTest, LeavingTheMaximumAgeFieldShowsTheConversionError) {
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"");
  // Unlike UpdateDateTimeWindow, which lets the error out to its caller, the exit handler turns it
  // into an error box, where the text gains a full stop.
  window->Handle(&TFrmMain::EdtMaxAgeExit);
  ASSERT_EQ(presenter.Texts(), std::vector<std::u16string>{u"'' is not a valid integer value."});
  EXPECT_EQ(presenter.Messages.front().Kind, ui::TMessageKind::Error);

  window->Type(TControl::EdtMaxAge, u"1");
  window->Handle(&TFrmMain::EdtMaxAgeExit);
  EXPECT_EQ(Shown(*window, TControl::DtpStartDate), EncodeDate(2024, 3, 14)) << "the pickers follow at once";
}

// One row gives the four picker values before an exit handler runs and the four expected after it.
// FromStartSide chooses the handler, and with it the side that keeps its day.
struct OrderCase {
  const char* Rule;
  bool FromStartSide;
  TDateTime StartDay, StartTime, EndDay, EndTime;
  TDateTime ExpectedStartDay, ExpectedStartTime, ExpectedEndDay, ExpectedEndTime;
};

void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.Rule; }

class PickerOrderTest : public UiTest, public testing::WithParamInterface<OrderCase> {};

// The side just left keeps its day and the other day moves to it. If the times then clash, leaving
// the start resets the start time to midnight, and leaving the end sets the end time to 23:59:59.
// With 5 March 18:00 to 1 March 08:00, the start side gives 5 March 00:00 to 08:00, the end side 1
// March 18:00 to 23:59:59.
TEST_P(PickerOrderTest, KeepsTheEndAfterTheStart) {
  const OrderCase& row = GetParam();
  auto window = StartedWindow();
  window->Pick(TControl::DtpStartDate, row.StartDay);
  window->Pick(TControl::DtpStartTime, row.StartTime);
  window->Pick(TControl::DtpEndDate, row.EndDay);
  window->Pick(TControl::DtpEndTime, row.EndTime);
  window->Handle(row.FromStartSide ? &TFrmMain::DtpStartDateExit : &TFrmMain::DtpEndDateExit);
  FakeView& view = window->View;
  EXPECT_EQ(view.Pickers[TControl::DtpStartDate], row.ExpectedStartDay) << row.Rule;
  EXPECT_EQ(view.Pickers[TControl::DtpStartTime], row.ExpectedStartTime) << row.Rule;
  EXPECT_EQ(view.Pickers[TControl::DtpEndDate], row.ExpectedEndDay) << row.Rule;
  EXPECT_EQ(view.Pickers[TControl::DtpEndTime], row.ExpectedEndTime) << row.Rule;
}

const TDateTime kMar1 = EncodeDate(2024, 3, 1);
const TDateTime kMar5 = EncodeDate(2024, 3, 5);
const TDateTime k0800 = EncodeTime(8, 0, 0);
const TDateTime k1800 = EncodeTime(18, 0, 0);
const TDateTime kEndOfDay = EncodeTime(23, 59, 59);

// Equal times on one day count as out of order. The rows already in order run from 18:00 to 08:00
// on different days, so they fail if times are compared without regard to the days.
const OrderCase kOrderCases[] = {
    {"start past end: end day follows, times in order", true, kMar5, k0800, kMar1, k1800, kMar5, k0800, kMar5,
     k1800},
    {"start past end: times out of order reset the start time", true, kMar5, k1800, kMar1, k0800, kMar5, 0.0,
     kMar5, k0800},
    {"start side, equal days and equal times", true, kMar1, k0800, kMar1, k0800, kMar1, 0.0, kMar1, k0800},
    {"start side, already in order", true, kMar1, k1800, kMar5, k0800, kMar1, k1800, kMar5, k0800},
    {"end before start: start day follows, times in order", false, kMar5, k0800, kMar1, k1800, kMar1, k0800,
     kMar1, k1800},
    {"end before start: times out of order set the end time", false, kMar5, k1800, kMar1, k0800, kMar1, k1800,
     kMar1, kEndOfDay},
    {"end side, already in order", false, kMar1, k1800, kMar5, k0800, kMar1, k1800, kMar5, k0800},
};

INSTANTIATE_TEST_SUITE_P(Table, PickerOrderTest, testing::ValuesIn(kOrderCases));

TEST_F(DateTimeWindowTest, MenuItemTogglesThePanelAndItsTickFollows) {
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"10");
  (*window)->SetUseDateTime(true);
  window->Handle(&TFrmMain::ShowDateTimeoption1Click);
  EXPECT_TRUE(window->View.PanelVisible);
  (*window)->UpdateControls();
  // The click shows the panel itself, while the menu tick is read only after UpdateControls has
  // run.
  EXPECT_TRUE(window->View.Checked[TControl::ShowDateTimeoption1]);
  window->Handle(&TFrmMain::ShowDateTimeoption1Click);
  (*window)->UpdateControls();
  EXPECT_FALSE(window->View.PanelVisible);
  EXPECT_FALSE(window->View.Checked[TControl::ShowDateTimeoption1]);
  EXPECT_TRUE(window->View.Checked[TControl::CbxUseDateTime]) << "the box keeps its state";
}

// The same inputs give the same window: it is worked out again only when one
// of them changes, a new day among them.
TEST_F(DateTimeWindowTest, TheWindowIsWorkedOutAgainOnlyWhenAnInputChanges) {
  auto window = StartedWindow();
  window->Type(TControl::EdtMaxAge, u"3");
  (*window)->UpdateDateTimeWindow();
  // Emptying the fake view's pickers makes a later write show up, even one that would repeat the
  // same value.
  window->View.Pickers.clear();
  (*window)->UpdateDateTimeWindow();
  (*window)->CbxUseDateTimeClick();
  EXPECT_TRUE(window->View.Pickers.empty()) << "nothing changed, nothing shown again";

  // One second past midnight is enough: the typed age of 3 now counts from 16 March and gives 13
  // March.
  platform::SetClock([] { return EncodeDate(2024, 3, 16) + EncodeTime(0, 0, 1); });
  (*window)->UpdateDateTimeWindow();
  EXPECT_EQ((*window)->StartDateText, u"20240313") << "a new day is a new window";
  EXPECT_EQ(window->View.Pickers[TControl::DtpEndDate], EncodeDate(2024, 3, 16));
}

}  // namespace

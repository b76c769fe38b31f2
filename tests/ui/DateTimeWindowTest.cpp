// The date/time window: the maximum-age range, the picked range, the
// check-box rule and the pickers kept in order. The clock reads 15 March 2024.

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <ostream>

#include "UiTestSupport.h"
#include "platform/Exception.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

struct MaxAgeCase {
  const char* MaxAge;
  const char16_t* StartDate;
  const char16_t* EndDate;
};

void PrintTo(const MaxAgeCase& row, std::ostream* out) { *out << "maximum age " << row.MaxAge; }

class MaxAgeWindowTest : public UiTest, public testing::WithParamInterface<MaxAgeCase> {};

TEST_P(MaxAgeWindowTest, RunsFromMidnightNDaysAgoToTheEndOfToday) {
  const MaxAgeCase& row = GetParam();
  auto window = StartedWindow();
  SetPickerTime(*window->DtpStartTime, EncodeTime(8, 0, 0));
  window->EdtMaxAge->setText(row.MaxAge);
  window->UpdateDateTimeWindow();
  EXPECT_EQ(window->StartDateText, row.StartDate);
  EXPECT_EQ(window->StartTimeText, u"000000");
  EXPECT_EQ(window->EndDateText, row.EndDate);
  EXPECT_EQ(window->EndTimeText, u"235959");
  EXPECT_EQ(PickerTime(*window->DtpStartTime), 0.0);
  EXPECT_EQ(PickerDate(*window->DtpEndDate), EncodeDate(2024, 3, 15));
}

INSTANTIATE_TEST_SUITE_P(Table, MaxAgeWindowTest,
                         testing::Values(MaxAgeCase{"10", u"20240305", u"20240315"},
                                         MaxAgeCase{"0", u"20240315", u"20240315"},
                                         MaxAgeCase{"-5", u"20240320", u"20240315"},
                                         MaxAgeCase{"$1E", u"20240214", u"20240315"},
                                         MaxAgeCase{"2147483647", u"17520914", u"20240315"}));

class DateTimeWindowTest : public UiTest {
 protected:
  void Pick(TFrmMain& window, platform::TDateTime start, platform::TDateTime end) {
    SetPickerDate(*window.DtpStartDate, start);
    SetPickerTime(*window.DtpStartTime, start);
    SetPickerDate(*window.DtpEndDate, end);
    SetPickerTime(*window.DtpEndTime, end);
  }
};

TEST_F(DateTimeWindowTest, PickedRangeIsUsedOnlyWithThePanelShownAndTheBoxTicked) {
  auto window = StartedWindow();
  window->EdtMaxAge->setText("10");
  const platform::TDateTime start = EncodeDate(2024, 1, 1) + EncodeTime(22, 30, 0);
  const platform::TDateTime end = EncodeDate(2024, 1, 2) + EncodeTime(1, 15, 0);

  window->PnlDateTime->setVisible(true);
  window->CbxUseDateTime->setChecked(true);
  Pick(*window, start, end);
  window->UpdateDateTimeWindow();
  EXPECT_EQ(window->StartDateText, u"20240101");
  EXPECT_EQ(window->StartTimeText, u"223000");
  EXPECT_EQ(window->EndDateText, u"20240102");
  EXPECT_EQ(window->EndTimeText, u"011500");
  EXPECT_EQ(PickerDate(*window->DtpStartDate) + PickerTime(*window->DtpStartTime), start)
      << "pickers left alone";

  window->PnlDateTime->setVisible(false);
  window->UpdateDateTimeWindow();
  EXPECT_EQ(window->StartDateText, u"20240305") << "a hidden panel means maximum age";
}

TEST_F(DateTimeWindowTest, CheckBoxRuleEnablesOneSideAndRecomputes) {
  auto window = StartedWindow();
  window->EdtMaxAge->setText("2");
  window->PnlDateTime->setVisible(true);
  window->CbxUseDateTime->click();
  EXPECT_TRUE(window->DtpStartDate->isEnabled());
  EXPECT_TRUE(window->DtpEndTime->isEnabled());
  EXPECT_FALSE(window->EdtMaxAge->isEnabled());

  Pick(*window, EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2));
  window->CbxUseDateTime->click();
  EXPECT_FALSE(window->DtpStartDate->isEnabled());
  EXPECT_TRUE(window->EdtMaxAge->isEnabled());
  EXPECT_EQ(PickerDate(*window->DtpStartDate), EncodeDate(2024, 3, 13)) << "clearing resets the pickers";
  EXPECT_TRUE(presenter.Messages.empty());
}

TEST_F(DateTimeWindowTest, ConversionErrorLeavesTheEndDayAtTodayAndTheRestAlone) {
  for (const QString& text : {QString(""), QString("abc"), QString("12x"), QString("99999999999")}) {
    auto window = StartedWindow();
    Pick(*window, EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 2));
    window->EdtMaxAge->setText(text);
    try {
      window->UpdateDateTimeWindow();
      ADD_FAILURE() << "no error for " << text.toStdString();
    } catch (const platform::EConvertError& error) {
      EXPECT_EQ(QString::fromStdU16String(error.Message()), "'" + text + "' is not a valid integer value");
    }
    EXPECT_EQ(PickerDate(*window->DtpEndDate), EncodeDate(2024, 3, 15));
    EXPECT_EQ(PickerDate(*window->DtpStartDate), EncodeDate(2020, 1, 1));
  }
}

TEST_F(DateTimeWindowTest, LeavingTheMaximumAgeFieldShowsTheConversionError) {
  auto window = StartedWindow();
  window->EdtMaxAge->setText("");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(window->EdtMaxAge, &leave);
  QCoreApplication::processEvents();
  ASSERT_EQ(presenter.Texts(), QStringList{"'' is not a valid integer value."});
  EXPECT_EQ(presenter.Messages.front().Kind, Dialogs::MessageKind::Error);

  // Opening a menu is not leaving the field.
  QFocusEvent menu(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(window->EdtMaxAge, &menu);
  QCoreApplication::processEvents();
  EXPECT_EQ(presenter.Messages.size(), 1u);

  window->EdtMaxAge->setText("1");
  QCoreApplication::sendEvent(window->EdtMaxAge, &leave);
  QCoreApplication::processEvents();
  EXPECT_EQ(PickerDate(*window->DtpStartDate), EncodeDate(2024, 3, 14)) << "the pickers follow at once";
}

TEST_F(DateTimeWindowTest, MaximumAgeFieldTakesOnlyDigitsFromTheKeyboard) {
  auto window = StartedWindow();
  window->EdtMaxAge->clear();
  window->EdtMaxAge->setFocus();
  for (const char* key : {"1", "-", "a", "2"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QCoreApplication::sendEvent(window->EdtMaxAge, &press);
  }
  EXPECT_EQ(window->EdtMaxAge->text(), "12");
}

struct OrderCase {
  const char* Rule;
  bool FromStartSide;
  platform::TDateTime StartDay, StartTime, EndDay, EndTime;
  platform::TDateTime ExpectedStartDay, ExpectedStartTime, ExpectedEndDay, ExpectedEndTime;
};

void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.Rule; }

class PickerOrderTest : public UiTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(PickerOrderTest, KeepsTheEndAfterTheStart) {
  const OrderCase& row = GetParam();
  auto window = StartedWindow();
  SetPickerDate(*window->DtpStartDate, row.StartDay);
  SetPickerTime(*window->DtpStartTime, row.StartTime);
  SetPickerDate(*window->DtpEndDate, row.EndDay);
  SetPickerTime(*window->DtpEndTime, row.EndTime);
  if (row.FromStartSide)
    window->DtpStartDateExit();
  else
    window->DtpEndDateExit();
  EXPECT_EQ(PickerDate(*window->DtpStartDate), row.ExpectedStartDay) << row.Rule;
  EXPECT_EQ(PickerTime(*window->DtpStartTime), row.ExpectedStartTime) << row.Rule;
  EXPECT_EQ(PickerDate(*window->DtpEndDate), row.ExpectedEndDay) << row.Rule;
  EXPECT_EQ(PickerTime(*window->DtpEndTime), row.ExpectedEndTime) << row.Rule;
}

const platform::TDateTime kMar1 = EncodeDate(2024, 3, 1);
const platform::TDateTime kMar5 = EncodeDate(2024, 3, 5);
const platform::TDateTime k0800 = EncodeTime(8, 0, 0);
const platform::TDateTime k1800 = EncodeTime(18, 0, 0);
const platform::TDateTime kEndOfDay = EncodeTime(23, 59, 59);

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

TEST_F(DateTimeWindowTest, ClosingTheDropDownCalendarKeepsTheOrder) {
  auto window = StartedWindow();
  SetPickerDate(*window->DtpStartDate, kMar5);
  SetPickerDate(*window->DtpEndDate, kMar1);
  QWidget* popup = window->DtpStartDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(PickerDate(*window->DtpEndDate), kMar5);

  SetPickerDate(*window->DtpEndDate, kMar1);
  popup = window->DtpEndDate->calendarWidget()->window();
  popup->show();
  popup->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(PickerDate(*window->DtpStartDate), kMar1);
}

TEST_F(DateTimeWindowTest, LeavingADatePickerKeepsTheOrder) {
  auto window = StartedWindow();
  window->show();
  window->PnlDateTime->setVisible(true);
  window->CbxUseDateTime->click();  // enables the pickers
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  SetPickerDate(*window->DtpStartDate, kMar5);
  SetPickerDate(*window->DtpEndDate, kMar1);
  window->DtpStartDate->setFocus(Qt::TabFocusReason);
  window->DtpStartTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(PickerDate(*window->DtpEndDate), kMar5);

  SetPickerDate(*window->DtpEndDate, kMar1);
  window->DtpEndDate->setFocus(Qt::TabFocusReason);
  window->DtpEndTime->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(PickerDate(*window->DtpStartDate), kMar1);
}

// Tab leaves a picker, as it leaves any other field; the arrow keys move
// between its parts, each selected whole so that typing replaces it.
struct PickerKeyCase {
  const char* Rule;
  QWidget* (*From)(TFrmMain&);
  int FromPart;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  QWidget* (*FocusAfter)(TFrmMain&);
  int PartAfter;  // -1: not looked at
};

QWidget* StartDate(TFrmMain& window) { return window.DtpStartDate; }
QWidget* StartTime(TFrmMain& window) { return window.DtpStartTime; }
QWidget* EndTime(TFrmMain& window) { return window.DtpEndTime; }
QWidget* SourcePath(TFrmMain& window) { return window.BEdtSourcePath; }

void PrintTo(const PickerKeyCase& row, std::ostream* out) { *out << row.Rule; }

class PickerKeyTest : public UiTest, public testing::WithParamInterface<PickerKeyCase> {};

TEST_P(PickerKeyTest, TabLeavesArrowsMoveBetweenParts) {
  const PickerKeyCase& row = GetParam();
  auto window = StartedWindow();
  window->show();
  window->PnlDateTime->setVisible(true);
  window->SetUseDateTime(true);  // enables the pickers
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* from = static_cast<QDateTimeEdit*>(row.From(*window));
  from->setFocus(Qt::TabFocusReason);
  from->setCurrentSectionIndex(row.FromPart);

  QTest::keyClick(QApplication::focusWidget(), row.Key, row.Modifiers);
  QCoreApplication::processEvents();

  QWidget* expected = row.FocusAfter(*window);
  EXPECT_TRUE(expected->hasFocus()) << row.Rule << ": focus is on "
                                    << QApplication::focusWidget()->metaObject()->className();
  if (row.PartAfter >= 0) {
    auto* picker = static_cast<QDateTimeEdit*>(expected);
    EXPECT_EQ(picker->currentSectionIndex(), row.PartAfter) << row.Rule;
    EXPECT_EQ(picker->findChild<QLineEdit*>()->selectedText(),
              picker->sectionText(picker->sectionAt(row.PartAfter)))
        << row.Rule << ": the part is selected whole";
  }
}

const PickerKeyCase kPickerKeyCases[] = {
    {"Tab leaves the start date from its first part", StartDate, 0, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Tab leaves the start date from its middle part", StartDate, 1, Qt::Key_Tab, Qt::NoModifier, StartTime,
     -1},
    {"Shift+Tab goes back from the first part", StartTime, 0, Qt::Key_Tab, Qt::ShiftModifier, StartDate, -1},
    {"Backtab goes back from the last part", StartTime, 2, Qt::Key_Backtab, Qt::NoModifier, StartDate, -1},
    {"Tab leaves the last picker for the first field", EndTime, 2, Qt::Key_Tab, Qt::NoModifier, SourcePath,
     -1},
    {"Right moves to the next part", StartTime, 0, Qt::Key_Right, Qt::NoModifier, StartTime, 1},
    {"Left moves to the part before", StartTime, 2, Qt::Key_Left, Qt::NoModifier, StartTime, 1},
    {"Left stays on the first part", StartDate, 0, Qt::Key_Left, Qt::NoModifier, StartDate, 0},
    {"Right stays on the last part", StartDate, 2, Qt::Key_Right, Qt::NoModifier, StartDate, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, PickerKeyTest, testing::ValuesIn(kPickerKeyCases));

TEST_F(DateTimeWindowTest, MenuItemTogglesThePanelAndItsTickFollows) {
  auto window = StartedWindow();
  window->EdtMaxAge->setText("10");
  window->CbxUseDateTime->setChecked(true);
  window->ShowDateTimeoption1->trigger();
  EXPECT_FALSE(window->PnlDateTime->isHidden());
  window->UpdateControls();
  EXPECT_TRUE(window->ShowDateTimeoption1->isChecked());
  window->ShowDateTimeoption1->trigger();
  window->UpdateControls();
  EXPECT_TRUE(window->PnlDateTime->isHidden());
  EXPECT_FALSE(window->ShowDateTimeoption1->isChecked());
  EXPECT_TRUE(window->CbxUseDateTime->isChecked()) << "the box keeps its state";
}

}  // namespace

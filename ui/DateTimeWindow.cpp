#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"
#include "platform/Text.h"
#include "ui/FmMain.h"

using platform::TDateTime;

namespace {

TDateTime FromQDate(QDate date) {
  return platform::EncodeDate(date.year(), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()));
}

QDate ToQDate(TDateTime value) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  platform::DecodeDate(value, year, month, day);
  return QDate(year, static_cast<int>(month), static_cast<int>(day));
}

const TDateTime EndOfDay = 86399.0 / platform::SecondsPerDay;

}  // namespace

TDateTime PickerDate(const QDateEdit& picker) { return FromQDate(picker.date()); }

bool IsPickerDate(const QDateEdit& picker, TDateTime value) {
  return std::isfinite(value) && value >= FromQDate(picker.minimumDate()) &&
         value < FromQDate(picker.maximumDate()) + 1.0;
}

void SetPickerDate(QDateEdit& picker, TDateTime value) {
  // A day beyond the calendar's range (a maximum age of millions of days)
  // shows as the calendar's first or last day.
  const TDateTime first = FromQDate(picker.minimumDate());
  const TDateTime last = FromQDate(picker.maximumDate());
  const TDateTime day = std::isfinite(value) ? std::clamp(platform::DateOf(value), first, last) : first;
  picker.setDate(ToQDate(day));
}

TDateTime PickerTime(const QTimeEdit& picker) {
  const QTime time = picker.time();
  return platform::EncodeTime(static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                              static_cast<unsigned>(time.second()), static_cast<unsigned>(time.msec()));
}

void SetPickerTime(QTimeEdit& picker, TDateTime value) {
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
  platform::DecodeTime(platform::TimeOf(value), hour, minute, second, millisecond);
  picker.setTime(QTime(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second),
                       static_cast<int>(millisecond)));
}

void TFrmMain::UpdateDateTimeWindow() {
  const TDateTime today = platform::Date();
  if (!(CbxUseDateTime->isChecked() && !PnlDateTime->isHidden())) {
    SetPickerDate(*DtpEndDate, today);
    const std::u16string text = EdtMaxAge->text().toStdU16String();
    std::int32_t maxAge = 0;
    if (!platform::TryStrToInt(text, maxAge))
      throw platform::EConvertError(u"'" + text + u"' is not a valid integer value");
    SetPickerDate(*DtpStartDate, today - maxAge);
    SetPickerTime(*DtpStartTime, 0.0);
    SetPickerTime(*DtpEndTime, EndOfDay);
  }
  StartDateText = platform::FormatDateTime(u"yyyymmdd", PickerDate(*DtpStartDate));
  StartTimeText = platform::FormatDateTime(u"HHmmss", PickerTime(*DtpStartTime));
  EndDateText = platform::FormatDateTime(u"yyyymmdd", PickerDate(*DtpEndDate));
  EndTimeText = platform::FormatDateTime(u"HHmmss", PickerTime(*DtpEndTime));
}

void TFrmMain::CbxUseDateTimeClick() {
  const bool useDateTime = CbxUseDateTime->isChecked();
  DtpStartDate->setEnabled(useDateTime);
  DtpEndDate->setEnabled(useDateTime);
  DtpStartTime->setEnabled(useDateTime);
  DtpEndTime->setEnabled(useDateTime);
  EdtMaxAge->setEnabled(!useDateTime);
  UpdateDateTimeWindow();
}

void TFrmMain::SetUseDateTime(bool ticked) {
  if (CbxUseDateTime->isChecked() == ticked) return;
  CbxUseDateTime->setChecked(ticked);
  CbxUseDateTimeClick();
}

void TFrmMain::ShowDateTimeoption1Click() { PnlDateTime->setVisible(PnlDateTime->isHidden()); }

void TFrmMain::DtpStartDateExit() { DtpStartDateCloseUp(); }

void TFrmMain::DtpStartDateCloseUp() {
  if (PickerDate(*DtpStartDate) > PickerDate(*DtpEndDate))
    SetPickerDate(*DtpEndDate, PickerDate(*DtpStartDate));
  if (PickerDate(*DtpStartDate) == PickerDate(*DtpEndDate) &&
      PickerTime(*DtpStartTime) >= PickerTime(*DtpEndTime))
    SetPickerTime(*DtpStartTime, 0.0);
}

void TFrmMain::DtpEndDateExit() { DtpEndDateCloseUp(); }

void TFrmMain::DtpEndDateCloseUp() {
  if (PickerDate(*DtpEndDate) < PickerDate(*DtpStartDate))
    SetPickerDate(*DtpStartDate, PickerDate(*DtpEndDate));
  if (PickerDate(*DtpStartDate) == PickerDate(*DtpEndDate) &&
      PickerTime(*DtpStartTime) >= PickerTime(*DtpEndTime))
    SetPickerTime(*DtpEndTime, EndOfDay);
}

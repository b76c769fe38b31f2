/*
 * Works out the start and end of the date/time window, either from the pickers or from today and
 * the maximum age. UpdateDateTimeWindow leaves the result as texts and remembers the inputs it
 * used, while the close-up handlers keep start and end in order after a pick.
 */
#include "platform/Exception.h"
#include "ui/FmMain.h"

namespace ui {

using platform::TDateTime;

TFrmMain::TRangeInputs TFrmMain::RangeInputs() const {
  TRangeInputs inputs;
  inputs.Today = platform::Date();
  inputs.Picked = UsesPickedRange();
  // Left empty while the pickers rule, so that editing the age then causes no new computation.
  if (!inputs.Picked) inputs.MaxAge = maxAge_.Days;
  inputs.Pickers[0] = startDate_;
  inputs.Pickers[1] = startTime_;
  inputs.Pickers[2] = endDate_;
  inputs.Pickers[3] = endTime_;
  return inputs;
}

void TFrmMain::UpdateDateTimeWindow() {
  // Today is among the inputs, so a window left open past midnight is computed again.
  if (rangeComputedFor_ && *rangeComputedFor_ == RangeInputs()) return;
  if (!UsesPickedRange()) {
    const TDateTime today = platform::Date();
    SetPickerDate(TControl::DtpEndDate, today);
    // Thrown before the inputs are remembered, so the next call with the same bad age fails again
    // instead of returning early.
    if (!maxAge_.Days) throw platform::EConvertError(u"'" + maxAge_.Text + u"' is not a valid integer value");
    // With an age of 7 on 10 March the window runs from 3 March 00:00 to the end of 10 March.
    SetPickerDate(TControl::DtpStartDate, today - *maxAge_.Days);
    SetPickerTime(TControl::DtpStartTime, 0.0);
    SetPickerTime(TControl::DtpEndTime, platform::kEndOfDay);
  }
  StartDateText = platform::FormatDateTime(u"yyyymmdd", startDate_);
  StartTimeText = platform::FormatDateTime(u"HHmmss", startTime_);
  EndDateText = platform::FormatDateTime(u"yyyymmdd", endDate_);
  EndTimeText = platform::FormatDateTime(u"HHmmss", endTime_);
  // Read afresh, because the setters above may have moved the pickers; the earlier inputs would
  // not match next time.
  rangeComputedFor_ = RangeInputs();
}

void TFrmMain::CbxUseDateTimeClick() {
  for (TControl picker :
       {TControl::DtpStartDate, TControl::DtpEndDate, TControl::DtpStartTime, TControl::DtpEndTime})
    view_.SetEnabled(picker, useDateTime_);
  ShowMaxAgeState();
  UpdateDateTimeWindow();
}

void TFrmMain::ShowMaxAgeState() {
  // A hidden panel's ticked box picks no range: the runs then go by the age,
  // which must be open to change.
  view_.SetEnabled(TControl::EdtMaxAge, !UsesPickedRange());
}

void TFrmMain::SetUseDateTime(bool ticked) {
  if (useDateTime_ == ticked) return;
  useDateTime_ = ticked;
  view_.SetChecked(TControl::CbxUseDateTime, ticked);
  CbxUseDateTimeClick();
}

void TFrmMain::ShowDateTimeoption1Click() { SetDateTimePanelVisible(!panelVisible_); }

void TFrmMain::DtpStartDateExit() { DtpStartDateCloseUp(); }

void TFrmMain::DtpStartDateCloseUp() {
  // A start of 12 May with an end of 10 May moves the end to 12 May; the times are compared only
  // after that.
  if (startDate_ > endDate_) SetPickerDate(TControl::DtpEndDate, startDate_);
  if (startDate_ == endDate_ && startTime_ >= endTime_) SetPickerTime(TControl::DtpStartTime, 0.0);
}

void TFrmMain::DtpEndDateExit() { DtpEndDateCloseUp(); }

void TFrmMain::DtpEndDateCloseUp() {
  if (endDate_ < startDate_) SetPickerDate(TControl::DtpStartDate, endDate_);
  if (startDate_ == endDate_ && startTime_ >= endTime_)
    SetPickerTime(TControl::DtpEndTime, platform::kEndOfDay);
}

}  // namespace ui

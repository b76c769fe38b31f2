/*
 * Stores the window's values and keeps the view in step with them. Edits reported by the user are
 * only stored, since the view already shows them, while the program's setters also write the value
 * back to the view. Both reach the fields through TextSlot and PickerSlot, and changes that affect
 * the run state ask for an idle refresh.
 */
#include "ui/FmMain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/TCopyFiles.h"
#include "platform/Text.h"
#include "ui/Dialogs.h"

namespace ui {

using platform::TDateTime;

TFrmMain* FrmMain = nullptr;

namespace {

// The pickers' day before the set-up gives them one, as the window was drawn.
const TDateTime kInitialPickerDate = platform::EncodeDate(2000, 1, 1);

}  // namespace

TFrmMain::TFrmMain(ui::TMainView& view) : view_(view) {
  // Of the four edits only the log file starts with its designed text; the others start empty.
  logFile_ = ui::form::Design(TControl::BEdtLogFile).Text;
  startDate_ = endDate_ = kInitialPickerDate;
  for (TControl edit :
       {TControl::BEdtSourcePath, TControl::BEdtDestinationPath, TControl::EdtMaxAge, TControl::BEdtLogFile})
    view_.SetText(edit, Text(edit));
  for (TControl picker :
       {TControl::DtpStartDate, TControl::DtpStartTime, TControl::DtpEndDate, TControl::DtpEndTime})
    view_.SetPickerValue(picker, PickerValue(picker));
  view_.SetText(TControl::BtnStart, std::u16string(ui::form::Design(TControl::BtnStart).Text));
  // The bar is drawn busy until the first refresh shows the run state.
  busy_ = true;
  view_.SetBusy(true);
  view_.SetChecked(TControl::CbxUseDateTime, false);
  view_.SetChecked(TControl::ShowDateTimeoption1, false);
  view_.SetChecked(TControl::CatchUp1, false);
  view_.SetChecked(TControl::NoCreate1, false);
  view_.SetChecked(TControl::Verify1, false);
  view_.SetEnabled(TControl::OpenReport1, false);  // until a run has written its report
  view_.SetDateTimePanelVisible(false);
}

TFrmMain::~TFrmMain() {
  // A run that has ended but is not yet released has CopyThread null already, so there is nothing
  // to wait for and only the reset below remains.
  if (CopyThread != nullptr) {
    CopyThread->RequestStop();
    WaitForRunEnd();
  }
  copyThread_.reset();
}

std::u16string& TFrmMain::TextSlot(TControl edit) {
  switch (edit) {
    case TControl::BEdtSourcePath: return sourcePath_;
    case TControl::BEdtDestinationPath: return destinationPath_;
    // Writing through this slot would leave the parsed number behind, which is why TextEdited
    // sends the age to SetMaxAge instead.
    case TControl::EdtMaxAge: return maxAge_.Text;
    case TControl::BEdtLogFile: return logFile_;
    default: throw std::logic_error("not an edit");
  }
}

const std::u16string& TFrmMain::Text(TControl edit) const {
  // The cast is sound because TextSlot only selects a member and changes nothing; the result is
  // const again.
  return const_cast<TFrmMain*>(this)->TextSlot(edit);
}

TDateTime& TFrmMain::PickerSlot(TControl picker) {
  switch (picker) {
    case TControl::DtpStartDate: return startDate_;
    case TControl::DtpStartTime: return startTime_;
    case TControl::DtpEndDate: return endDate_;
    case TControl::DtpEndTime: return endTime_;
    default: throw std::logic_error("not a picker");
  }
}

TDateTime TFrmMain::PickerValue(TControl picker) const {
  return const_cast<TFrmMain*>(this)->PickerSlot(picker);
}

void TFrmMain::SetMaxAge(std::u16string text) {
  std::int32_t days = 0;
  // Parsed before the text is moved away. "14" gives 14; "abc" gives no number, and
  // UpdateDateTimeWindow then throws with the text kept here.
  maxAge_.Days = platform::TryStrToInt(text, days) ? std::optional(days) : std::nullopt;
  maxAge_.Text = std::move(text);
}

void TFrmMain::TextEdited(TControl edit, std::u16string text) {
  ForgetOutcome();
  if (edit == TControl::EdtMaxAge) {
    SetMaxAge(std::move(text));
    return;
  }
  // Start follows the two folder fields.
  if (edit == TControl::BEdtSourcePath || edit == TControl::BEdtDestinationPath) RequestIdleRefresh();
  TextSlot(edit) = std::move(text);
}

void TFrmMain::SetText(TControl edit, std::u16string text) {
  TextEdited(edit, std::move(text));
  // Shows the stored text, because the parameter has been moved from by now.
  view_.SetText(edit, Text(edit));
}

void TFrmMain::CheckEdited(TControl box, bool checked) {
  ForgetOutcome();
  // Other boxes have no value stored here; their change only drops the last outcome.
  if (box == TControl::CbxUseDateTime) useDateTime_ = checked;
}

void TFrmMain::PickerEdited(TControl picker, TDateTime value) {
  ForgetOutcome();
  // Stored as reported, without the clamping and rounding that SetPickerDate and SetPickerTime
  // apply.
  PickerSlot(picker) = value;
}

void TFrmMain::ForgetOutcome() {
  // With no outcome to drop, typing causes no refresh from here.
  if (outcome_.empty()) return;
  outcome_.clear();
  RequestIdleRefresh();
}

bool TFrmMain::IsPickerDate(TDateTime value) const {
  const ui::TDateRange range = view_.PickerDates();
  // The last day counts in full: with a calendar ending on 31 December, 23:59 that day passes and
  // the following midnight does not. NaN and infinities fail the first test.
  return std::isfinite(value) && value >= range.First && value < range.Last + 1.0;
}

void TFrmMain::SetPickerDate(TControl picker, TDateTime value) {
  // A day beyond the calendar's range (a maximum age of millions of days)
  // shows as the calendar's first or last day.
  const ui::TDateRange range = view_.PickerDates();
  // A value that is not finite has no day to clamp and becomes the first day, even when it is plus
  // infinity.
  const TDateTime day =
      std::isfinite(value) ? std::clamp(platform::DateOf(value), range.First, range.Last) : range.First;
  PickerSlot(picker) = day;
  view_.SetPickerValue(picker, day);
}

void TFrmMain::SetPickerTime(TControl picker, TDateTime value) {
  // A picker holds whole milliseconds.
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned millisecond = 0;
  // Drops the day and anything finer than a millisecond, so 1.5 becomes 0.5, which is noon. The
  // stored time is then the one given to the view, and later comparisons of start and end see no
  // hidden fraction.
  platform::DecodeTime(platform::TimeOf(value), hour, minute, second, millisecond);
  const TDateTime time = platform::EncodeTime(hour, minute, second, millisecond);
  PickerSlot(picker) = time;
  view_.SetPickerValue(picker, time);
}

void TFrmMain::SetDateTimePanelVisible(bool visible) {
  // Set before ShowMaxAgeState, which reads it: hiding the panel while the box is ticked opens the
  // age field again.
  panelVisible_ = visible;
  view_.SetDateTimePanelVisible(visible);
  ShowMaxAgeState();
  RequestIdleRefresh();  // the menu's tick follows the panel
}

void TFrmMain::HelpAbout1Click() { ui::ShowHelp(); }

}  // namespace ui

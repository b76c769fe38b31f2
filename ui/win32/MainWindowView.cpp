#include "ui/win32/MainWindowView.h"

#include <utility>

#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/win32/MessageLoop.h"

namespace ui::win32 {

namespace {

constexpr std::pair<TControl, TId> kControls[] = {
    {TControl::BEdtSourcePath, TId::BEdtSourcePath},
    {TControl::BEdtDestinationPath, TId::BEdtDestinationPath},
    {TControl::EdtMaxAge, TId::EdtMaxAge},
    {TControl::BEdtLogFile, TId::BEdtLogFile},
    {TControl::BtnStart, TId::BtnStart},
    {TControl::CbxUseDateTime, TId::CbxUseDateTime},
    {TControl::DtpStartDate, TId::DtpStartDate},
    {TControl::DtpStartTime, TId::DtpStartTime},
    {TControl::DtpEndDate, TId::DtpEndDate},
    {TControl::DtpEndTime, TId::DtpEndTime},
    {TControl::ShowDateTimeoption1, TId::ShowDateTimeoption1},
};

}  // namespace

TId WindowId(TControl control) {
  for (const auto& [logic, window] : kControls)
    if (logic == control) return window;
  return TId::BtnStart;  // every control the logic names is in the table
}

bool LogicControl(TId id, TControl& control) {
  for (const auto& [logic, window] : kControls) {
    if (window == id) {
      control = logic;
      return true;
    }
  }
  return false;
}

TMainWindowView::TMainWindowView() {
  window_ = std::make_unique<TMainWindow>(static_cast<TMainWindowEvents&>(*this));
  frm_ = std::make_unique<TFrmMain>(*this);
  TMessageLoop::SetIdleHandler([this] { Idle(); });
  // Input from the user can change what the idle refresh shows: the source
  // folder may have appeared meanwhile, for one.
  TMessageLoop::SetInputHandler([this] {
    if (frm_) frm_->RequestIdleRefresh();
  });
}

TMainWindowView::~TMainWindowView() {
  TMessageLoop::SetIdleHandler({});
  TMessageLoop::SetInputHandler({});
  // The logic stops a run that is still going, serving this window's
  // messages meanwhile: the window must still be whole.
  frm_.reset();
  window_.reset();
}

void TMainWindowView::SetText(TControl control, const std::u16string& text) {
  window_->SetText(WindowId(control), text);
}

void TMainWindowView::SetEnabled(TControl control, bool enabled) {
  window_->SetEnabled(WindowId(control), enabled);
}

void TMainWindowView::SetChecked(TControl control, bool checked) {
  window_->SetChecked(WindowId(control), checked);
}

void TMainWindowView::SetPickerValue(TControl control, platform::TDateTime value) {
  window_->SetPickerValue(WindowId(control), value);
}

TDateRange TMainWindowView::PickerDates() const {
  return {TMainWindow::FirstPickerDate(), TMainWindow::LastPickerDate()};
}

void TMainWindowView::SetDateTimePanelVisible(bool visible) { window_->SetDateTimePanelVisible(visible); }

void TMainWindowView::SetFocus(TControl control) { window_->SetFocus(WindowId(control)); }

void TMainWindowView::SetCaption(const std::u16string& caption) { window_->SetCaption(caption); }

void TMainWindowView::SetStatusText(const std::u16string& text) { window_->SetStatusText(text); }

void TMainWindowView::SetBusy(bool busy) { window_->SetBusy(busy); }

void TMainWindowView::SetStatusTimer(bool on) { window_->SetStatusTimer(on, kStatusInterval); }

void TMainWindowView::Close() { window_->Close(); }

void TMainWindowView::Minimize() { window_->Minimize(); }

void TMainWindowView::WidenToLargest() { window_->WidenToLargest(); }

void TMainWindowView::ServePendingMessages() {
  TMessageLoop::ServePending();
  platform::CheckSynchronize();
}

void TMainWindowView::Sleep(int milliseconds) {
  // Only the worker's calls: the window's own messages wait for the caller,
  // which serves them between its waits.
  platform::ServeCallsFor(milliseconds);
}

void TMainWindowView::AfterCreate() {
  if (frm_) frm_->RunDeferredSetUp();
}

void TMainWindowView::StatusTimer() {
  if (frm_) Guarded([this] { frm_->StatusTimerTick(); });
}

void TMainWindowView::Idle() {
  if (frm_) Guarded([this] { frm_->RefreshIfDue(); });
}

void TMainWindowView::TextEdited(TId edit, const std::u16string& text) {
  TControl control;
  if (frm_ && LogicControl(edit, control)) frm_->TextEdited(control, text);
}

void TMainWindowView::CheckEdited(TId box, bool checked) {
  TControl control;
  if (frm_ && LogicControl(box, control)) frm_->CheckEdited(control, checked);
}

void TMainWindowView::PickerEdited(TId picker, platform::TDateTime value) {
  TControl control;
  if (frm_ && LogicControl(picker, control)) frm_->PickerEdited(control, value);
}

void TMainWindowView::Click(TId control) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    switch (control) {
      case TId::BtnStart: frm.BtnStartClick(); break;
      case TId::CbxUseDateTime: frm.CbxUseDateTimeClick(); break;
      case TId::ShowDateTimeoption1: frm.ShowDateTimeoption1Click(); break;
      case TId::Exit1: frm.Exit1Click(); break;
      case TId::HelpAbout1: frm.HelpAbout1Click(); break;
      default: break;
    }
  });
}

void TMainWindowView::RightButtonClick(TId edit) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  // The log field's button is shown but bound to nothing.
  Guarded([&] {
    if (edit == TId::BEdtSourcePath) frm.BEdtSourcePathRightButtonClick();
    if (edit == TId::BEdtDestinationPath) frm.BEdtDestinationPathRightButtonClick();
  });
}

void TMainWindowView::Exit(TId control) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    switch (control) {
      case TId::EdtMaxAge: frm.EdtMaxAgeExit(); break;
      case TId::BEdtLogFile: frm.BEdtLogFileExit(); break;
      case TId::DtpStartDate: frm.DtpStartDateExit(); break;
      case TId::DtpEndDate: frm.DtpEndDateExit(); break;
      default: break;
    }
  });
}

void TMainWindowView::CloseUp(TId picker) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    if (picker == TId::DtpStartDate) frm.DtpStartDateCloseUp();
    if (picker == TId::DtpEndDate) frm.DtpEndDateCloseUp();
  });
}

bool TMainWindowView::CloseQuery() { return frm_ == nullptr || frm_->CloseQuery(); }

void TMainWindowView::Failed() { ShowCurrentException(); }

}  // namespace ui::win32

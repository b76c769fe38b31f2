#include "ui/win32/MainWindowView.h"

#include <utility>

#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/win32/MessageLoop.h"

namespace ui::win32 {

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
  window_->SetText(control, text);
}

void TMainWindowView::SetEnabled(TControl control, bool enabled) { window_->SetEnabled(control, enabled); }

void TMainWindowView::SetChecked(TControl control, bool checked) { window_->SetChecked(control, checked); }

void TMainWindowView::SetPickerValue(TControl control, platform::TDateTime value) {
  window_->SetPickerValue(control, value);
}

TDateRange TMainWindowView::PickerDates() const {
  return {TMainWindow::FirstPickerDate(), TMainWindow::LastPickerDate()};
}

void TMainWindowView::SetDateTimePanelVisible(bool visible) { window_->SetDateTimePanelVisible(visible); }

void TMainWindowView::SetFocus(TControl control) { window_->SetFocus(control); }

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

void TMainWindowView::TextEdited(TControl edit, const std::u16string& text) {
  if (frm_) frm_->TextEdited(edit, text);
}

void TMainWindowView::CheckEdited(TControl box, bool checked) {
  if (frm_) frm_->CheckEdited(box, checked);
}

void TMainWindowView::PickerEdited(TControl picker, platform::TDateTime value) {
  if (frm_) frm_->PickerEdited(picker, value);
}

void TMainWindowView::Click(TControl control) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    switch (control) {
      case TControl::BtnStart: frm.BtnStartClick(); break;
      case TControl::CbxUseDateTime: frm.CbxUseDateTimeClick(); break;
      case TControl::ShowDateTimeoption1: frm.ShowDateTimeoption1Click(); break;
      case TControl::Exit1: frm.Exit1Click(); break;
      case TControl::HelpAbout1: frm.HelpAbout1Click(); break;
      default: break;
    }
  });
}

void TMainWindowView::RightButtonClick(TControl edit) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  // The log field's button is shown but bound to nothing.
  Guarded([&] {
    if (edit == TControl::BEdtSourcePath) frm.BEdtSourcePathRightButtonClick();
    if (edit == TControl::BEdtDestinationPath) frm.BEdtDestinationPathRightButtonClick();
  });
}

void TMainWindowView::Exit(TControl control) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    switch (control) {
      case TControl::EdtMaxAge: frm.EdtMaxAgeExit(); break;
      case TControl::BEdtLogFile: frm.BEdtLogFileExit(); break;
      case TControl::DtpStartDate: frm.DtpStartDateExit(); break;
      case TControl::DtpEndDate: frm.DtpEndDateExit(); break;
      default: break;
    }
  });
}

void TMainWindowView::CloseUp(TControl picker) {
  if (!frm_) return;
  TFrmMain& frm = *frm_;
  Guarded([&] {
    if (picker == TControl::DtpStartDate) frm.DtpStartDateCloseUp();
    if (picker == TControl::DtpEndDate) frm.DtpEndDateCloseUp();
  });
}

bool TMainWindowView::CloseQuery() { return frm_ == nullptr || frm_->CloseQuery(); }

void TMainWindowView::Failed() { ShowCurrentException(); }

}  // namespace ui::win32

#include "ui/win32/MainWindowView.h"

#include <utility>

#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/win32/MessageLoop.h"

namespace ui::win32 {

TMainWindowView::TMainWindowView() {
  window_ = std::make_unique<TMainWindow>(input_);
  frm_ = std::make_unique<TFrmMain>(*this);
  input_.Attach(frm_.get());
  TMessageLoop::SetIdleHandler([this] { input_.Idle(); });
  // Input from the user can change what the idle refresh shows: the source
  // folder may have appeared meanwhile, for one.
  TMessageLoop::SetInputHandler([this] { input_.Input(); });
}

TMainWindowView::~TMainWindowView() {
  TMessageLoop::SetIdleHandler({});
  TMessageLoop::SetInputHandler({});
  // The logic stops a run that is still going, serving this window's
  // messages meanwhile: the window must still be whole, and its input goes
  // nowhere.
  input_.Attach(nullptr);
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

}  // namespace ui::win32

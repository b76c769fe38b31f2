#include "ui/WindowInput.h"

#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace ui {
namespace {

// Just the events that are looked up by control; Enter or the status timer, for example, need no
// row.
enum class TEvent { Clicked, FolderButton, Left, ClosedUp };

struct TBinding {
  TEvent Event;
  TControl Control;
  // Handlers take no arguments, so a new value must already be in the logic when one runs.
  void (TFrmMain::*Handler)();
};

// Which handler each event of each control runs. An event not listed runs
// none: leaving the source or destination field, for one, needs no rule.
constexpr TBinding kBindings[] = {
    {TEvent::Clicked, TControl::BtnStart, &TFrmMain::BtnStartClick},
    {TEvent::Clicked, TControl::CbxUseDateTime, &TFrmMain::CbxUseDateTimeClick},
    {TEvent::Clicked, TControl::ShowDateTimeoption1, &TFrmMain::ShowDateTimeoption1Click},
    {TEvent::Clicked, TControl::Exit1, &TFrmMain::Exit1Click},
    {TEvent::Clicked, TControl::HelpAbout1, &TFrmMain::HelpAbout1Click},
    {TEvent::Clicked, TControl::CatchUp1, &TFrmMain::CatchUp1Click},
    {TEvent::Clicked, TControl::NoCreate1, &TFrmMain::NoCreate1Click},
    {TEvent::Clicked, TControl::Verify1, &TFrmMain::Verify1Click},
    {TEvent::Clicked, TControl::OpenReport1, &TFrmMain::OpenReport1Click},
    {TEvent::Clicked, TControl::Preview1, &TFrmMain::Preview1Click},
    {TEvent::FolderButton, TControl::BEdtSourcePath, &TFrmMain::BEdtSourcePathRightButtonClick},
    {TEvent::FolderButton, TControl::BEdtDestinationPath, &TFrmMain::BEdtDestinationPathRightButtonClick},
    {TEvent::FolderButton, TControl::BEdtLogFile, &TFrmMain::BEdtLogFileRightButtonClick},
    {TEvent::Left, TControl::EdtMaxAge, &TFrmMain::EdtMaxAgeExit},
    {TEvent::Left, TControl::BEdtLogFile, &TFrmMain::BEdtLogFileExit},
    {TEvent::Left, TControl::DtpStartDate, &TFrmMain::DtpStartDateExit},
    {TEvent::Left, TControl::DtpEndDate, &TFrmMain::DtpEndDateExit},
    {TEvent::ClosedUp, TControl::DtpStartDate, &TFrmMain::DtpStartDateCloseUp},
    {TEvent::ClosedUp, TControl::DtpEndDate, &TFrmMain::DtpEndDateCloseUp},
};

// The first matching row ends the search, so a second row for the same event and control would
// never run. Finding no row is normal and does nothing.
void Run(TFrmMain* frm, TEvent event, TControl control) {
  if (frm == nullptr) return;
  for (const TBinding& binding : kBindings) {
    if (binding.Event == event && binding.Control == control) {
      Guarded([&] { (frm->*binding.Handler)(); });
      return;
    }
  }
}

}  // namespace

void TMainInput::AfterCreate() {
  if (frm_ != nullptr) Guarded([this] { frm_->RunDeferredSetUp(); });
}

void TMainInput::Idle() {
  if (frm_ != nullptr) Guarded([this] { frm_->RefreshIfDue(); });
}

void TMainInput::Input() {
  if (frm_ != nullptr) Guarded([this] { frm_->RequestIdleRefresh(); });
}

void TMainInput::TextEdited(TControl edit, const std::u16string& text) {
  if (frm_ != nullptr) Guarded([&] { frm_->TextEdited(edit, text); });
}

void TMainInput::PickerEdited(TControl picker, platform::TDateTime value) {
  if (frm_ != nullptr) Guarded([&] { frm_->PickerEdited(picker, value); });
}

void TMainInput::Clicked(TControl control, bool checked) {
  if (frm_ == nullptr) return;
  // The box's new state first: its handler reads it.
  if (form::IsKind(control, form::TKind::CheckBox)) Guarded([&] { frm_->CheckEdited(control, checked); });
  Run(frm_, TEvent::Clicked, control);
}

void TMainInput::Enter() {
  if (frm_ != nullptr) Guarded([this] { frm_->EnterPressed(); });
}

void TMainInput::FolderButton(TControl edit) { Run(frm_, TEvent::FolderButton, edit); }

bool TMainInput::KeyPressed(TControl control, TKey key) {
  // A path field opens its browser as a combo box opens its list: its
  // button takes no focus, so without these keys the keyboard never reaches it.
  if (!form::IsKind(control, form::TKind::PathEdit)) return false;
  switch (key) {
    case TKey::AltDown:
    case TKey::F4: FolderButton(control); return true;
  }
  return false;
}

void TMainInput::Dropped(TControl edit, const std::u16string& path) {
  if (frm_ == nullptr) return;
  // Stays false if PathDropped fails, so the field's rule runs only for a path that was taken. A
  // path taken by the log field then runs BEdtLogFileExit, while the source field has no such row
  // and nothing follows.
  bool taken = false;
  Guarded([&] { taken = frm_->PathDropped(edit, path); });
  // Then the field's rule, as if the path had been typed and the field left.
  if (taken) Run(frm_, TEvent::Left, edit);
}

void TMainInput::Left(TControl control) { Run(frm_, TEvent::Left, control); }

void TMainInput::ClosedUp(TControl picker) { Run(frm_, TEvent::ClosedUp, picker); }

void TMainInput::StatusTimer() {
  if (frm_ != nullptr) Guarded([this] { frm_->StatusTimerTick(); });
}

bool TMainInput::CloseQuery() {
  // The close is always allowed, a failure on the way included.
  bool canClose = true;
  if (frm_ != nullptr) Guarded([&] { canClose = frm_->CloseQuery(); });
  return canClose;
}

}  // namespace ui

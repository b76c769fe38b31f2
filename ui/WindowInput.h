#pragma once
// What a front end reports of the user and of its event loop, by the form's
// control names (Form.h). A front end only translates its toolkit's events
// into these calls; which handler of the window's logic an event runs, in
// which order, and what happens to a failure is decided here, once for both.
//
// All calls come on the main thread, from the event loop. A value the
// program sets in a control is never reported back as an edit.

#include <string>

#include "platform/DateTime.h"
#include "ui/Form.h"

namespace ui {

class TFrmMain;

// The keys a front end reports in a control, where its toolkit gives them no
// meaning the window keeps: the keys that open a combo box's list.
enum class TKey { AltDown, F4 };

class TWindowInput {
 public:
  virtual ~TWindowInput() = default;

  // The event loop runs and the window shows: the deferred set-up.
  virtual void AfterCreate() = 0;
  // The loop is about to wait for the next message.
  virtual void Idle() = 0;
  // The user's input reached the program (a key, the mouse, switching to
  // it): what the idle refresh shows may have changed.
  virtual void Input() = 0;

  // A value the user changed, as it changes. A date picker reports the whole
  // day, a time picker the time of day.
  virtual void TextEdited(TControl edit, const std::u16string& text) = 0;
  virtual void PickerEdited(TControl picker, platform::TDateTime value) = 0;

  // A button, the check box or a menu item was clicked (or pressed by its
  // access key or the space bar); the check box reports its new state with it.
  virtual void Clicked(TControl control, bool checked = false) = 0;
  // Enter pressed in a control that takes no Enter of its own: Start's
  // click while Start would start a run, and nothing else (Enter never
  // stops a run).
  virtual void Enter() = 0;
  // The folder button of a path field.
  virtual void FolderButton(TControl edit) = 0;
  // A key pressed in the control that has the focus, without other
  // modifiers than its name says. True when the window took it: the control
  // then sees nothing of it.
  virtual bool KeyPressed(TControl control, TKey key) = 0;
  // A file or folder dragged from the system's file manager and dropped
  // onto a path field; the first one where several were dropped.
  virtual void Dropped(TControl edit, const std::u16string& path) = 0;
  // The control has been left: the focus has moved from it to another
  // control of the window. Opening a menu or a drop-down, or switching to
  // another program, does not leave it. Reported once the move is over, so
  // that what the move itself did comes first.
  virtual void Left(TControl control) = 0;
  // A date picker's drop-down calendar has closed, after the day picked in
  // it has been reported.
  virtual void ClosedUp(TControl picker) = 0;

  // The status timer has fired (TMainView::SetStatusTimer).
  virtual void StatusTimer() = 0;
  // The user or the program asks the window to close; true lets it close.
  virtual bool CloseQuery() = 0;
};

// The window's input as the logic takes it. A changed value reaches the
// logic before the handler of the event that came with it; every handler
// and the idle refresh run guarded, a failure going to the error box, as
// nothing may escape into the toolkit's loop. Without a logic (before the
// window has one, or once it is going away while a run stops) the input goes
// nowhere and a close is allowed.
class TMainInput final : public TWindowInput {
 public:
  explicit TMainInput(TFrmMain* frm = nullptr) : frm_(frm) {}
  void Attach(TFrmMain* frm) { frm_ = frm; }

  void AfterCreate() override;
  void Idle() override;
  void Input() override;
  void TextEdited(TControl edit, const std::u16string& text) override;
  void PickerEdited(TControl picker, platform::TDateTime value) override;
  void Clicked(TControl control, bool checked = false) override;
  void Enter() override;
  void FolderButton(TControl edit) override;
  bool KeyPressed(TControl control, TKey key) override;
  void Dropped(TControl edit, const std::u16string& path) override;
  void Left(TControl control) override;
  void ClosedUp(TControl picker) override;
  void StatusTimer() override;
  bool CloseQuery() override;

 private:
  TFrmMain* frm_;
};

}  // namespace ui

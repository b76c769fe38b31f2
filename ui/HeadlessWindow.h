#pragma once
// The main window where no screen can show it: a run a scheduler starts
// without a display. Nobody can see or use the window there, so no toolkit
// is started for it: the logic (TFrmMain) runs over a view that keeps
// nothing but what the loop needs, and the loop serves only what such a run
// meets: the deferred set-up, the worker's calls into the main thread, the
// status timer and the close. Starting the window's toolkit only to draw
// into memory cost an unattended run more processor time than a peer spends
// on a whole backup of a share's unchanged files.
//
// What a run does, logs, stores and exits with is the logic's, the same as
// in a window; messages go to the standard streams and the system's log as
// they do wherever there is no screen (ui/Dialogs.h).

#include <chrono>
#include <memory>

#include "ui/FmMain.h"
#include "ui/MainView.h"
#include "ui/WindowInput.h"

namespace ui {

class THeadlessWindow final : public TMainView {
 public:
  // On the thread that runs the loop, which becomes the main thread.
  THeadlessWindow();
  ~THeadlessWindow() override;
  THeadlessWindow(const THeadlessWindow&) = delete;
  THeadlessWindow& operator=(const THeadlessWindow&) = delete;

  TFrmMain& Frm() { return *frm_; }

  // The deferred set-up, then the loop until the window has closed.
  void Run();

  void SetText(TControl, const std::u16string&) override {}
  void SetEnabled(TControl, bool) override {}
  void SetChecked(TControl, bool) override {}
  void SetPickerValue(TControl, platform::TDateTime) override {}
  TDateRange PickerDates() const override;
  void SetDateTimePanelVisible(bool) override {}
  void SetFocus(TControl) override {}
  void SetCaption(const std::u16string&) override {}
  void SetStatusText(const std::u16string&) override {}
  void SetBusy(bool) override {}
  void SetStatusTimer(bool on) override;
  void Close() override;
  void Minimize() override {}
  void WidenToLargest() override {}
  void ServePendingMessages() override;
  void Sleep(int milliseconds) override;

 private:
  using TClock = std::chrono::steady_clock;

  // The status timer's tick, when it is due.
  void TickWhenDue();

  TMainInput input_;
  std::unique_ptr<TFrmMain> frm_;
  bool statusTimer_ = false;
  TClock::time_point nextTick_{};
  bool closing_ = false;  // a close under way is not asked again
  bool closed_ = false;
};

}  // namespace ui

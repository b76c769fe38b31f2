#pragma once
// The Win32 main window as the view the window's logic (TFrmMain) speaks
// to: the logic's calls go to the window's controls, and what the user does
// in the window goes through the window's input to the logic. Owns all three.

#include <memory>

#include "ui/FmMain.h"
#include "ui/MainView.h"
#include "ui/WindowInput.h"
#include "ui/win32/MainWindow.h"

namespace ui::win32 {

class TMainWindowView final : public TMainView {
 public:
  // Builds the window hidden, with WM_AFTERCREATE posted to it; the logic
  // runs its set-up once the loop delivers that message.
  TMainWindowView();
  ~TMainWindowView() override;

  TFrmMain& Frm() { return *frm_; }
  TMainWindow& Window() { return *window_; }

  // The view.
  void SetText(TControl control, const std::u16string& text) override;
  void SetEnabled(TControl control, bool enabled) override;
  void SetChecked(TControl control, bool checked) override;
  void SetPickerValue(TControl control, platform::TDateTime value) override;
  TDateRange PickerDates() const override;
  void SetDateTimePanelVisible(bool visible) override;
  void SetFocus(TControl control) override;
  void SetCaption(const std::u16string& caption) override;
  void SetStatusText(const std::u16string& text) override;
  void SetBusy(bool busy) override;
  void SetStatusTimer(bool on) override;
  void Close() override;
  void Minimize() override;
  void WidenToLargest() override;
  void ServePendingMessages() override;
  void Sleep(int milliseconds) override;

 private:
  TMainInput input_;
  std::unique_ptr<TMainWindow> window_;
  std::unique_ptr<TFrmMain> frm_;
};

}  // namespace ui::win32

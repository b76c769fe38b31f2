#pragma once
// The main window as a native Win32 window: the path fields, the maximum
// age, the date/time panel, Start/Stop, the progress bar, the status line and
// the menu, built from the form (ui/Form.h) in Tahoma 8; and the view the
// window's logic (TFrmMain) speaks to. It holds no rules of its own: what the
// user does goes to the window's input (ui/WindowInput.h), which decides what
// it does.

#include <array>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "ui/FmMain.h"
#include "ui/Form.h"
#include "ui/MainView.h"
#include "ui/WindowInput.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Win32Api.h"

#include <shobjidl.h>

namespace ui::win32 {

// The window's private message that runs the deferred set-up once the loop
// delivers it (both parameters 0).
constexpr UINT WM_AFTERCREATE = 0x16CFF;

class TMainWindow final : public TMainView {
 public:
  // Builds the window hidden and posts WM_AFTERCREATE to it, with the logic
  // behind it, which runs its set-up once the loop delivers that message.
  // The arguments start as none; the program entry and tests give them
  // through Frm().SetArguments before the set-up runs.
  TMainWindow();
  // The window alone, without the logic: what the user does goes to
  // `input`, and Frm() is not there. For the window's own tests.
  explicit TMainWindow(TWindowInput& input);
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  TFrmMain& Frm() { return *frm_; }

  HWND Handle() const { return window_.Get(); }
  HWND Control(TControl control) const;
  HMENU Menu() const { return ::GetMenu(window_.Get()); }
  const TScale& Scale() const { return scale_; }
  // The tool tips of the fields and their folder buttons.
  HWND Tips() const { return tips_; }

  void Show(int showCommand);

  void SetText(TControl control, const std::u16string& text) override;
  std::u16string Text(TControl control) const;
  void SetEnabled(TControl control, bool enabled) override;
  void SetChecked(TControl control, bool checked) override;
  void SetPickerValue(TControl picker, platform::TDateTime value) override;
  platform::TDateTime PickerValue(TControl picker) const;
  // The first and the last day the date pickers can show.
  static platform::TDateTime FirstPickerDate();
  static platform::TDateTime LastPickerDate();
  TDateRange PickerDates() const override { return {FirstPickerDate(), LastPickerDate()}; }
  void SetDateTimePanelVisible(bool visible) override;
  bool DateTimePanelVisible() const;
  void SetFocus(TControl control) override;
  void SetCaption(const std::u16string& caption) override;
  // The status line: its whole text, which is also its tip, shortened in
  // the middle to the line's width as it shows, so that a long path keeps
  // its end (the file's name).
  void SetStatusText(const std::u16string& text) override;
  const std::u16string& StatusText() const { return statusText_; }
  // The text the line shows.
  std::u16string ShownStatusText() const;
  void SetBusy(bool busy) override;
  bool Busy() const { return busy_; }
  // Whether the taskbar button shows the run as busy: false where the system
  // has no such button (an older Windows, a Wine without a taskbar).
  bool TaskbarBusy() const { return taskbarBusy_; }
  // While on, StatusTimer is reported every kStatusInterval.
  void SetStatusTimer(bool on) override;

  // A close request, as the close box makes it: asks CloseQuery, and when
  // it agrees hides the window and ends the message loop. The window itself
  // lives on until its owner destroys it.
  void Close() override;
  bool Closed() const { return closed_; }
  // The largest width the window may have, frame included; height unchanged.
  void WidenToLargest() override;

  void ServePendingMessages() override;
  void Sleep(int milliseconds) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void CreateMenu();
  // Tool tips and the completion of typed paths.
  void HelpTheField(const form::TControlDesign& design);
  void LayOut();
  void LayOutAnchored();
  void UseDpi(int dpi);
  void Command(int id, int code, HWND control);
  void Notify(const NMHDR& header);
  void Activated(TControl control);
  void ReportEdit(TControl control);
  // The status text shortened to the line's width, and its tip.
  void ShowStatusText();
  // Marquee on the window's taskbar button while a run goes on, where the
  // system has the button.
  void ShowBusyOnTaskbar(bool busy);

  // The logic's input, when the window has the logic behind it.
  TMainInput ownInput_;
  TWindowInput& input_;
  std::unique_ptr<TFrmMain> frm_;
  TUniqueWindow window_;
  std::array<HWND, kControlCount> controls_{};
  TScale scale_;
  TUniqueFont font_;
  TUniqueImageList folderImages_;
  TUniqueIcon icon_;
  TUniqueIcon smallIcon_;
  TUniqueAccelerators shortcuts_;
  HWND tips_ = nullptr;  // owned by the window, which destroys it
  std::u16string statusText_;
  // The control that last had the focus, whose exit is reported when
  // another one takes it.
  int active_ = 0;
  int settingValue_ = 0;  // values set by the program are no edits
  bool busy_ = false;
  bool taskbarBusy_ = false;
  TComPtr<ITaskbarList3> taskbar_;  // made at the first run
  bool closed_ = false;
};

}  // namespace ui::win32

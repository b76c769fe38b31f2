#pragma once
// The main window as a native Win32 window: the path fields, the maximum
// age, the date/time panel, Start/Stop, the progress bar, the status line and
// the menu, built from the form (ui/Form.h) in Tahoma 8. It holds no rules
// of its own: what the user does goes to the window's input
// (ui/WindowInput.h), and the window's logic sets what it shows through the
// setters below.

#include <array>
#include <string>

#include "platform/DateTime.h"
#include "ui/Form.h"
#include "ui/WindowInput.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Win32Api.h"

#include <shobjidl.h>

namespace ui::win32 {

// The window's private message that runs the deferred set-up once the loop
// delivers it (both parameters 0).
constexpr UINT WM_AFTERCREATE = 0x16CFF;

class TMainWindow {
 public:
  // Builds the window hidden and posts WM_AFTERCREATE to it.
  explicit TMainWindow(TWindowInput& input);
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  HWND Handle() const { return window_.Get(); }
  HWND Control(TControl control) const;
  HMENU Menu() const { return ::GetMenu(window_.Get()); }
  const TScale& Scale() const { return scale_; }
  // The tool tips of the fields and their folder buttons.
  HWND Tips() const { return tips_; }

  void Show(int showCommand);

  void SetText(TControl control, const std::u16string& text);
  std::u16string Text(TControl control) const;
  void SetEnabled(TControl control, bool enabled);
  void SetChecked(TControl control, bool checked);
  void SetPickerValue(TControl picker, platform::TDateTime value);
  platform::TDateTime PickerValue(TControl picker) const;
  // The first and the last day the date pickers can show.
  static platform::TDateTime FirstPickerDate();
  static platform::TDateTime LastPickerDate();
  void SetDateTimePanelVisible(bool visible);
  bool DateTimePanelVisible() const;
  void SetFocus(TControl control);
  void SetCaption(const std::u16string& caption);
  // The status line: its whole text, which is also its tip, shortened in
  // the middle to the line's width as it shows, so that a long path keeps
  // its end (the file's name).
  void SetStatusText(const std::u16string& text);
  const std::u16string& StatusText() const { return statusText_; }
  // The text the line shows.
  std::u16string ShownStatusText() const;
  void SetBusy(bool busy);
  bool Busy() const { return busy_; }
  // Whether the taskbar button shows the run as busy: false where the system
  // has no such button (an older Windows, a Wine without a taskbar).
  bool TaskbarBusy() const { return taskbarBusy_; }
  // While on, StatusTimer is reported every `milliseconds`.
  void SetStatusTimer(bool on, int milliseconds);

  // A close request, as the close box makes it: asks CloseQuery, and when
  // it agrees hides the window and ends the message loop. The window itself
  // lives on until its owner destroys it.
  void Close();
  bool Closed() const { return closed_; }
  void Minimize();
  // The largest width the window may have, frame included; height unchanged.
  void WidenToLargest();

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

  TWindowInput& input_;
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

#pragma once
// The help window as a native Win32 window: the command-line summary in a
// read-only text box and one OK button. One instance lives from start-up to
// the end of the program; showing it modally and closing it only shows and
// hides the same window.

#include <string>

#include "ui/win32/Dpi.h"
#include "ui/win32/Win32Api.h"

namespace ui::win32 {

class TFrmHelp {
 public:
  // text: the lines to show, joined by line feeds.
  TFrmHelp(HWND owner, const std::u16string& text);
  ~TFrmHelp();
  TFrmHelp(const TFrmHelp&) = delete;
  TFrmHelp& operator=(const TFrmHelp&) = delete;

  HWND Handle() const { return window_.Get(); }
  HWND Memo1() const { return memo_; }
  HWND BtnOK() const { return ok_; }

  // Shows the window centred over its owner, with the owner disabled, and
  // returns when it closes (or when the program is asked to end). Messages
  // go on being served meanwhile, the worker's calls among them.
  void ShowModal();
  void BtnOKClick();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void UseDpi(int dpi);

  HWND owner_;
  TUniqueWindow window_;
  HWND memo_ = nullptr;
  HWND ok_ = nullptr;
  TScale scale_;
  TUniqueFont font_;
  bool modal_ = false;
};

}  // namespace ui::win32

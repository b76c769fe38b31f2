#pragma once
// A main window opened for a test, with a recording stand-in for the
// window's logic, and the helpers that read a control's place, class and
// caption as the system sees them.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/win32/MainWindow.h"
#include "ui/win32/MessageLoop.h"

namespace ui::win32::testing {

std::string Utf8(const std::u16string& text);
std::string Name(TControl control);

// Records every call as one line ("Clicked BtnStart", "Left EdtMaxAge").
class TRecordingEvents final : public TWindowInput {
 public:
  void AfterCreate() override { Calls.push_back("AfterCreate"); }
  void Idle() override { ++IdleRuns; }
  void Input() override {}
  void TextEdited(TControl edit, const std::u16string& text) override {
    Calls.push_back("TextEdited " + Name(edit) + " " + Utf8(text));
  }
  void PickerEdited(TControl picker, platform::TDateTime) override {
    Calls.push_back("PickerEdited " + Name(picker));
  }
  void Clicked(TControl control, bool checked) override {
    Calls.push_back("Clicked " + Name(control) +
                    (form::IsKind(control, form::TKind::CheckBox) ? (checked ? " on" : " off") : ""));
  }
  void Enter() override { Calls.push_back("Enter"); }
  void FolderButton(TControl edit) override { Calls.push_back("FolderButton " + Name(edit)); }
  bool KeyPressed(TControl control, TKey key) override {
    Calls.push_back("KeyPressed " + Name(control) + (key == TKey::F4 ? " F4" : " Alt+Down"));
    return true;
  }
  void Dropped(TControl edit, const std::u16string& path) override {
    Calls.push_back("Dropped " + Name(edit) + " " + Utf8(path));
  }
  void Left(TControl control) override { Calls.push_back("Left " + Name(control)); }
  void ClosedUp(TControl picker) override { Calls.push_back("ClosedUp " + Name(picker)); }
  void StatusTimer() override { Calls.push_back("StatusTimer"); }
  bool CloseQuery() override {
    Calls.push_back("CloseQuery");
    return AllowClose;
  }

  std::vector<std::string> Calls;
  int IdleRuns = 0;
  bool AllowClose = true;
};

// A control's place and size within its parent's client area.
RECT PlaceInParent(HWND control);
std::u16string ClassName(HWND window);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves messages until none is left and the idle refresh has run.
  void Settle();

  TRecordingEvents events_;
  std::unique_ptr<TMainWindow> window_;
};

}  // namespace ui::win32::testing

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

// Records every call as one line ("Click BtnStart", "Exit EdtMaxAge").
class TRecordingEvents final : public TMainWindowEvents {
 public:
  void AfterCreate() override { Calls.push_back("AfterCreate"); }
  void Idle() override { ++IdleRuns; }
  void TextEdited(TControl edit, const std::u16string& text) override {
    Calls.push_back("TextEdited " + Name(edit) + " " + Utf8(text));
  }
  void CheckEdited(TControl box, bool checked) override {
    Calls.push_back("CheckEdited " + Name(box) + (checked ? " on" : " off"));
  }
  void PickerEdited(TControl picker, platform::TDateTime) override {
    Calls.push_back("PickerEdited " + Name(picker));
  }
  void Click(TControl control) override { Calls.push_back("Click " + Name(control)); }
  void RightButtonClick(TControl edit) override { Calls.push_back("RightButtonClick " + Name(edit)); }
  void Exit(TControl control) override { Calls.push_back("Exit " + Name(control)); }
  void CloseUp(TControl picker) override { Calls.push_back("CloseUp " + Name(picker)); }
  void StatusTimer() override { Calls.push_back("StatusTimer"); }
  bool CloseQuery() override {
    Calls.push_back("CloseQuery");
    return AllowClose;
  }
  void Failed() override { Calls.push_back("Failed"); }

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

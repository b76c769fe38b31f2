#pragma once
// What every test of the window's logic needs, with no toolkit at all: a
// view that records what the logic shows and lets a test act as the user, a
// presenter that records every box and answers the folder browser, a fixed
// clock (15 March 2024, 10:00), a settings store of the test's own, and real
// folder trees in a temporary folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/MainView.h"
#include "ui/WindowInput.h"

using ui::TControl;
using ui::TFrmMain;

class RecordingPresenter final : public ui::TPresenter {
 public:
  struct Message {
    ui::TMessageKind Kind;
    std::u16string Text;
  };

  void ShowMessage(ui::TMessageKind kind, const std::u16string& text) override {
    Messages.push_back({kind, text});
    if (WhileShown) WhileShown();
  }
  std::u16string BrowseForFolder(const ui::TFolderRequest& request) override {
    FolderRequests.push_back(request);
    return NextFolder;
  }
  std::u16string BrowseForSaveFile(const ui::SaveFileRequest& request) override {
    SaveFileRequests.push_back(request);
    return NextSaveFile;
  }
  void ShowHelp() override { ++HelpShown; }
  std::u16string OpenDocument(const std::u16string& path) override {
    OpenedDocuments.push_back(path);
    return NextOpenProblem;
  }
  void DebugOutput(const std::u16string& text) override { Debug.push_back(text); }
  void Beep() override { ++Beeps; }

  std::vector<std::u16string> Texts() const;
  // The texts joined by "|", for a failure message.
  std::string Joined() const;

  std::vector<Message> Messages;
  // Runs while a box is up, as the box's own event loop would.
  std::function<void()> WhileShown;
  std::vector<ui::TFolderRequest> FolderRequests;
  std::u16string NextFolder;
  std::vector<ui::SaveFileRequest> SaveFileRequests;
  std::u16string NextSaveFile;
  int HelpShown = 0;
  std::vector<std::u16string> OpenedDocuments;
  std::u16string NextOpenProblem;  // what OpenDocument answers
  std::vector<std::u16string> Debug;
  int Beeps = 0;
};

// What the window shows, as the logic has told it.
class FakeView final : public ui::TMainView {
 public:
  void SetText(TControl control, const std::u16string& text) override { Texts[control] = text; }
  void SetEnabled(TControl control, bool enabled) override { Enabled[control] = enabled; }
  void SetChecked(TControl control, bool checked) override { Checked[control] = checked; }
  void SetPickerValue(TControl control, platform::TDateTime value) override { Pickers[control] = value; }
  // The range of the Qt calendar.
  ui::TDateRange PickerDates() const override {
    return {platform::EncodeDate(1752, 9, 14), platform::EncodeDate(9999, 12, 31)};
  }
  void SetDateTimePanelVisible(bool visible) override { PanelVisible = visible; }
  void SetFocus(TControl control) override { Focus = control; }
  void SetCaption(const std::u16string& caption) override { Caption = caption; }
  void SetStatusText(const std::u16string& text) override {
    Status = text;
    StatusHistory.push_back(text);
  }
  void SetBusy(bool busy) override { Busy = busy; }
  void SetStatusTimer(bool on) override { StatusTimer = on; }
  // As a window does: the logic decides, a close already under way is not
  // asked again.
  void Close() override;
  void WidenToLargest() override { Widened = true; }
  void ServePendingMessages() override;
  // Serves the worker's calls without waiting out the whole time: the
  // logic's loops look again soon enough. Both tick the status timer, as a
  // loop that serves its messages would.
  void Sleep(int milliseconds) override;

  std::map<TControl, std::u16string> Texts;
  std::map<TControl, bool> Enabled;
  std::map<TControl, bool> Checked;
  std::map<TControl, platform::TDateTime> Pickers;
  bool PanelVisible = false;
  std::optional<TControl> Focus;
  std::u16string Caption;
  std::u16string Status;
  std::vector<std::u16string> StatusHistory;  // every text shown, in order
  bool Busy = false;
  bool StatusTimer = false;
  bool Widened = false;
  TFrmMain* Frm = nullptr;

 private:
  bool closing_ = false;
};

// A window: the logic and the view it shows itself in. Acts as the user
// would, through the view: a changed value is reported first, then the
// control's handler runs, its failures going to the error box.
class TestWindow {
 public:
  TestWindow() { View.Frm = &Frm; }

  TFrmMain* operator->() { return &Frm; }

  void Type(TControl edit, const std::u16string& text);
  void Pick(TControl picker, platform::TDateTime value);
  void ClickUseDateTime();
  // Runs a handler as the view does: a failure goes to the error box.
  void Handle(void (TFrmMain::*handler)());

  FakeView View;
  TFrmMain Frm{View};
  ui::TMainInput Input{&Frm};
};

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window whose deferred set-up has not run yet.
  std::unique_ptr<TestWindow> NewWindow(std::vector<std::u16string> arguments = {});
  // A window after its deferred set-up (settings, command line, refresh).
  std::unique_ptr<TestWindow> StartedWindow(std::vector<std::u16string> arguments = {});
  // A started window with the four fields typed in, as a user fills them.
  std::unique_ptr<TestWindow> WindowFor(const std::u16string& source, const std::u16string& destination,
                                        const std::u16string& maxAge, const std::u16string& log);

  // A native path below the test's own temporary folder.
  std::u16string Path(const std::u16string& relative) const;
  static bool Exists(const std::u16string& path);
  // Writes a file, creating its folders.
  void WriteFile(const std::u16string& relative, const std::string& data = "audio") const;
  // A recorder tree: Chan1 and Chan2 with recordings on 10, 14 and 15 March 2024.
  std::u16string MakeSourceTree() const;
  // The settings store, opened on the key the window uses.
  static std::unique_ptr<platform::TRegistry> Store();
  // A stored value, or nothing when it is missing or of another type.
  static std::optional<std::int32_t> StoredInteger(std::u16string_view name);
  static std::optional<std::u16string> StoredString(std::u16string_view name);
  static std::optional<platform::TDateTime> StoredDateTime(std::u16string_view name);

  // Serves the worker's calls until the window's run has ended.
  static void WaitForRunEnd(TestWindow& window);

  std::filesystem::path Folder() const { return folder_; }

  RecordingPresenter presenter;

 private:
  std::filesystem::path folder_;
};

// Where the settings store lives during a test: a place of the test's own,
// made and removed by each system's way (posix/, win32/).
void UseTestSettingsStore(const std::filesystem::path& testFolder);
void DropTestSettingsStore();

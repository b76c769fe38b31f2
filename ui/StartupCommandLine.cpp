#include "platform/Path.h"
#include "platform/ProcessPriority.h"
#include "platform/Text.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"
#include "ui/Versioninfo.h"

namespace ui {

namespace {

// On POSIX every absolute path begins with "/", the switch character: an
// argument beginning with "/" is taken for a switch only when no further "/"
// stands before its first ":" (or anywhere, when it has none), so that
// /Logs/rec is a folder while /Log:/var/log/b.log is a switch.
bool IsSwitch(std::u16string_view argument) {
  if (argument.empty()) return false;
  if (argument.front() == u'-') return true;
  if (argument.front() != u'/') return false;
  if (platform::PathDelimiter() != u'/') return true;
  const auto slash = argument.find(u'/', 1);
  const auto colon = argument.find(u':');
  return slash == std::u16string_view::npos || (colon != std::u16string_view::npos && colon < slash);
}

// A switch without a value, named in full: /Background, -background.
bool HasFlag(const std::vector<std::u16string>& arguments, std::u16string_view name) {
  for (const std::u16string& argument : arguments)
    if (IsSwitch(argument) && argument.size() == name.size() + 1 &&
        platform::SameTextAscii(std::u16string_view(argument).substr(1), name))
      return true;
  return false;
}

}  // namespace

void TFrmMain::SetArguments(std::vector<std::u16string> arguments) { arguments_ = std::move(arguments); }

void TFrmMain::RunDeferredSetUp() {
  if (initialized_) return;
  initialized_ = true;
  // Decided before anything that may show a box: the settings load already
  // may.
  if (arguments_.size() >= 2) ui::SetUnattended(true);
  try {
    InitializeForm();
  } catch (...) {
    ui::ShowCurrentException();
  }
  // Without a display nobody can use the window: whatever the start-up
  // left it waiting for, it closes as a close request does.
  if (ui::Headless() && !closed_) Close();
}

void TFrmMain::InitializeForm() {
  view_.SetCaption(u"Tarnivox Backup  v " + GetShortFileVersion(platform::ExecutablePath()));
  LoadSettings();
  ProcessCommandLine();
  CbxUseDateTimeClick();
  UpdateControls();
}

bool TFrmMain::FindSwitch(std::u16string_view name, std::u16string& value) const {
  value.clear();
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    const std::u16string& argument = arguments_[i];
    if (!IsSwitch(argument)) continue;
    if (argument.size() - 1 < name.size()) continue;
    if (!platform::SameTextAscii(std::u16string_view(argument).substr(1, name.size()), name)) continue;
    if (argument.size() > name.size() + 1) {
      value = argument.substr(name.size() + 1);
      if (value.front() == u':') value.erase(0, 1);
    } else if (i + 1 < arguments_.size() && !IsSwitch(arguments_[i + 1])) {
      value = arguments_[i + 1];
    }
    return true;
  }
  return false;
}

void TFrmMain::ProcessCommandLine() {
  const std::size_t count = arguments_.size();
  std::u16string value;

  // Before the run's threads start, so that each is born with the lowered
  // priorities.
  if (HasFlag(arguments_, u"Background")) platform::EnterBackgroundMode();
  CatchUp = HasFlag(arguments_, u"CatchUp");
  Preview = HasFlag(arguments_, u"List");
  VerdictWanted = HasFlag(arguments_, u"ExitCode");
  if (FindSwitch(u"Report", value)) ReportFile = value;
  if (FindSwitch(u"Metrics", value)) MetricsFile = value;

  if (count != 1) SetUseDateTime(false);

  if (count == 1) {
    if (FindSwitch(u"?", value) || FindSwitch(u"Help", value)) {
      ui::ShowHelp();
      Close();
    }
    if (FindSwitch(u"mg", value) || FindSwitch(u"dt", value))
      SetDateTimePanelVisible(true);
    else
      SetUseDateTime(false);
  }

  if (count >= 2) {
    UpdateDateTimeWindow();
    SetText(TControl::BEdtSourcePath, arguments_[0]);
    SetText(TControl::BEdtDestinationPath, arguments_[1]);
    SetText(TControl::EdtMaxAge, FindSwitch(u"Maxage", value) ? value : u"10");
    SetText(TControl::BEdtLogFile, FindSwitch(u"Log", value) ? value : u"");
    Unattended = true;
    view_.Minimize();
    view_.ServePendingMessages();
    BtnStartClick();
    view_.ServePendingMessages();
  }

  CbxUseDateTimeClick();
  UpdateDateTimeWindow();
  view_.WidenToLargest();
}

}  // namespace ui

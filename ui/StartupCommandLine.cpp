#include "cli/Command.h"
#include "cli/Switches.h"
#include "cli/Versioninfo.h"
#include "platform/DateTime.h"
#include "platform/Path.h"
#include "platform/ProcessPriority.h"
#include "platform/Text.h"
#include "ui/Dialogs.h"
#include "ui/FmMain.h"

namespace ui {

void TFrmMain::SetArguments(std::vector<std::u16string> arguments) { arguments_ = std::move(arguments); }

void TFrmMain::RunDeferredSetUp() {
  if (initialized_) return;
  initialized_ = true;
  try {
    InitializeForm();
  } catch (...) {
    ui::ShowCurrentException();
  }
}

void TFrmMain::InitializeForm() {
  view_.SetCaption(u"Tarnivox Backup  v " + cli::GetShortFileVersion(platform::ExecutablePath()));
  LoadSettings();
  ProcessCommandLine();
  CbxUseDateTimeClick();
  UpdateControls();
}

bool TFrmMain::FindSwitch(std::u16string_view name, std::u16string& value) const {
  const std::optional<std::u16string> found = cli::FindSwitch(arguments_, name);
  value = found.value_or(u"");
  return found.has_value();
}

// Two or more arguments are an unattended run, which the command line runs
// without a window: the window sees at most one.
void TFrmMain::ProcessCommandLine() {
  // Before the run's threads start, so that each is born with the lowered
  // priorities.
  if (cli::HasFlag(arguments_, u"Background")) platform::EnterBackgroundMode();
  Preview = cli::HasFlag(arguments_, u"List");
  VerdictWanted = cli::HasFlag(arguments_, u"ExitCode");
  std::u16string value;
  if (FindSwitch(u"Report", value)) ReportFile = value;
  if (FindSwitch(u"Metrics", value)) MetricsFile = value;

  if (arguments_.size() != 1) SetUseDateTime(false);

  if (arguments_.size() == 1) {
    const cli::TCommand command = cli::ParseCommand(arguments_, platform::Date());
    if (command.Kind == cli::TCommandKind::kHelp) {
      ui::ShowHelp();
      Close();
    }
    if (command.ShowDateTimePanel)
      SetDateTimePanelVisible(true);
    else
      SetUseDateTime(false);
  }

  CbxUseDateTimeClick();
  UpdateDateTimeWindow();
  view_.WidenToLargest();
}

}  // namespace ui

#pragma once
// The main window's behaviour, without a toolkit: the fields of a backup
// (source, destination, maximum age, log file), the optional date/time panel,
// the Start/Stop button with the progress bar and status line, and the menu.
// It holds the window's values in their own types and shows them through a
// view (MainView.h); a front end implements the view and calls the handlers
// below. Its sources are split by concern: FmMain.cpp (values),
// StartupCommandLine.cpp, RunControl.cpp, DateTimeWindow.cpp,
// SettingsStore.cpp and PathFields.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "ui/MainView.h"

namespace engine {
class TCopyFilesThread;
struct TBackupResult;
struct TRunLimits;
}  // namespace engine

namespace ui {

class TFrmMain {
 public:
  // Shows its initial values in the view at once; the view must outlive it.
  explicit TFrmMain(ui::TMainView& view);
  // A window that goes away mid-run (never through a close request) stops
  // the run first: the job's end-of-run call points back at it.
  ~TFrmMain();
  TFrmMain(const TFrmMain&) = delete;
  TFrmMain& operator=(const TFrmMain&) = delete;

  // Opt-in, from the command line: the runs this window starts only preview
  // what they would copy.
  bool Preview = false;
  // Where the runs this window starts write their report and their metrics
  // (empty: none).
  std::u16string ReportFile;
  std::u16string MetricsFile;
  // The program's exit status tells how the last run ended (ExitCode).
  bool VerdictWanted = false;
  // The run going on; null when none is. The window owns it (copyThread_)
  // until it is next idle after its end.
  engine::TCopyFilesThread* CopyThread = nullptr;
  std::u16string StartDateText;
  std::u16string EndDateText;
  std::u16string StartTimeText;
  std::u16string EndTimeText;

  // What the user changed, reported by the view as it happens and before the
  // event handler bound to the control runs.
  void TextEdited(ui::TControl edit, std::u16string text);
  void CheckEdited(ui::TControl box, bool checked);
  void PickerEdited(ui::TControl picker, platform::TDateTime value);

  // The window's values. Texts of the four edits; a picker's day or time.
  const std::u16string& Text(ui::TControl edit) const;
  platform::TDateTime PickerValue(ui::TControl picker) const;
  bool UseDateTime() const { return useDateTime_; }
  bool DateTimePanelVisible() const { return panelVisible_; }
  // The exit status: 0 unless VerdictWanted; then 0 when the last run
  // completed, 1 when it had file or folder errors or could not write its
  // report or metrics, 2 when it could not
  // start, 3 when it was stopped.
  int ExitCode() const { return VerdictWanted ? verdict_ : 0; }

  // Set by the program (not reported as the user's edits). A date picker
  // takes the value's day, kept within the view's calendar; a time picker
  // its time of day.
  void SetText(ui::TControl edit, std::u16string text);
  void SetPickerDate(ui::TControl picker, platform::TDateTime value);
  void SetPickerTime(ui::TControl picker, platform::TDateTime value);
  void SetDateTimePanelVisible(bool visible);
  // Whether a stored value can be a picker's date (finite, within the calendar).
  bool IsPickerDate(platform::TDateTime value) const;

  // Start-up and command line (StartupCommandLine.cpp). The view runs the
  // deferred set-up once its event loop runs and the window shows.
  void RunDeferredSetUp();
  void InitializeForm();
  void ProcessCommandLine();
  bool FindSwitch(std::u16string_view name, std::u16string& value) const;
  // The arguments, the program's name not counted.
  void SetArguments(std::vector<std::u16string> arguments);

  // Run control (RunControl.cpp).
  void UpdateControls();
  void ApplicationEventsIdle();
  // The idle refresh runs when the loop next waits (the view calls
  // RefreshIfDue), and only after something that can change what it shows:
  // the user's input (the view calls RequestIdleRefresh), a change of a
  // field it reads, the start or end of a run. An idle window so neither
  // uses the processor nor reads the source folder.
  void RequestIdleRefresh() { idleRefreshDue_ = true; }
  void RefreshIfDue();
  void StartBackup();
  // How a run ended, for the status line and the exit status.
  void NoteVerdict(const engine::TBackupResult& result);
  void BtnStartClick();
  // Enter in a field: Start's click when it would start a run.
  void EnterPressed();
  void FormCloseQuery(bool& canClose);
  // What the view asks on a close request: whether the window may close.
  bool CloseQuery();
  void Exit1Click();
  void EdtMaxAgeExit();
  // The status line, as the job reports it.
  void ShowStatus(const std::u16string& text);
  // While a run goes on: shows its newest status text.
  void StatusTimerTick();

  // Date/time window (DateTimeWindow.cpp).
  void UpdateDateTimeWindow();
  void CbxUseDateTimeClick();
  void ShowDateTimeoption1Click();
  // Ticks or clears "Use Date/Time Fields" by code; a change runs the
  // check-box rule at once, as a click does, its failures reaching the caller.
  void SetUseDateTime(bool ticked);
  void DtpStartDateExit();
  void DtpStartDateCloseUp();
  void DtpEndDateExit();
  void DtpEndDateCloseUp();

  // Settings store (SettingsStore.cpp).
  void LoadSettings();
  void SaveSettings();
  // What bounds a run: how long it waits for another backup into its
  // destination (the value LockWaitMinutes, not shown in the window).
  engine::TRunLimits RunLimits() const;

  // Path fields (PathFields.cpp).
  void BEdtSourcePathRightButtonClick();
  void BEdtDestinationPathRightButtonClick();
  void BEdtLogFileExit();
  void BEdtLogFileRightButtonClick();
  // A dropped path fills a path field that holds its kind: a folder the
  // source or destination, a file the log. Whether it was taken.
  bool PathDropped(ui::TControl field, std::u16string path);

  void HelpAbout1Click();
  // Ticks or unticks catch-up for the runs the window starts; kept in the
  // settings.
  void CatchUp1Click();
  // Starts one preview run, when Start could start a backup.
  void Preview1Click();
  bool CatchUpTicked() const { return catchUpTicked_.value_or(false); }
  // Ticks or unticks, for the runs the window starts, that the destination
  // folder must exist (a backup disk that is away must not be filled on the
  // system disk under its mount point); kept in the settings.
  void NoCreate1Click();
  bool NoCreateTicked() const { return noCreateTicked_.value_or(false); }
  // Ticks or unticks, for the runs the window starts, that each day folder's
  // copies are read back from the disk and checked (/Verify); kept in the
  // settings.
  void Verify1Click();
  bool VerifyTicked() const { return verifyTicked_.value_or(false); }
  // Opens the report the window's last run wrote (its page or its JSON) in
  // the system's browser; enabled once a run has written one.
  void OpenReport1Click();
  // The full path of that report; empty while no run of this window has
  // written one.
  const std::u16string& LastReport() const { return lastReport_; }

  // Whether the window has accepted a close request.
  bool Closed() const { return closed_; }

 private:
  // The maximum age as typed and as a number, read once per change.
  struct TMaxAge {
    std::u16string Text;
    std::optional<std::int32_t> Days;  // none: the text is no integer
  };
  // What the date/time window is computed from; the same inputs give the
  // same window, so it is computed again only when one of them changes.
  struct TRangeInputs {
    platform::TDateTime Today = 0;
    bool Picked = false;
    std::optional<std::int32_t> MaxAge;
    platform::TDateTime Pickers[4] = {};
    bool operator==(const TRangeInputs&) const = default;
  };

  std::u16string& TextSlot(ui::TControl edit);
  platform::TDateTime& PickerSlot(ui::TControl picker);
  void SetMaxAge(std::u16string text);
  // The user changed what the next run would do: the last run's outcome
  // no longer speaks for the window.
  void ForgetOutcome();
  // A menu item's tick, kept in the settings, turned over.
  void Toggle(std::optional<bool>& tick, ui::TControl item);
  bool UsesPickedRange() const { return useDateTime_ && panelVisible_; }
  // The age field is enabled exactly while the runs go by the age.
  void ShowMaxAgeState();
  TRangeInputs RangeInputs() const;
  bool StartAllowed() const;
  void ShowRunState();  // caption, progress bar, status line and menu tick
  void WaitForRunEnd();
  void Close();

  // A run that has ended is let go once the window is idle again: not in
  // its end-of-run call, while its worker waits for that call to return.
  void ReleaseEndedRun();

  ui::TMainView& view_;
  std::vector<std::u16string> arguments_;
  std::unique_ptr<engine::TCopyFilesThread> copyThread_;

  std::u16string sourcePath_;
  std::u16string destinationPath_;
  TMaxAge maxAge_;
  std::u16string logFile_;
  platform::TDateTime startDate_ = 0;
  platform::TDateTime startTime_ = 0;
  platform::TDateTime endDate_ = 0;
  platform::TDateTime endTime_ = 0;
  bool useDateTime_ = false;
  bool panelVisible_ = false;
  std::optional<TRangeInputs> rangeComputedFor_;

  // What the view shows of the run state, so that an unchanged state is not
  // shown again.
  bool startShowsStop_ = false;
  bool busy_ = false;
  bool menuTicked_ = false;
  std::u16string statusText_;
  // How the last run ended; the status line of an idle window shows it until
  // the next run or until the user changes a value.
  std::u16string outcome_;

  int verdict_ = 0;  // of the last run, as ExitCode gives it
  // The menu's catch-up tick; unset until stored or ticked, so that a window
  // whose menu item was never used stores no value for it.
  std::optional<bool> catchUpTicked_;
  std::optional<bool> noCreateTicked_;  // likewise
  std::optional<bool> verifyTicked_;    // likewise
  std::u16string lastReport_;
  bool previewNext_ = false;  // the run being started is a preview
  bool idleRefreshDue_ = true;
  bool starting_ = false;
  bool initialized_ = false;
  bool closed_ = false;
};

extern TFrmMain* FrmMain;

}  // namespace ui

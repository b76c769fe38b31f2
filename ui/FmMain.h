#pragma once
// The main window: the fields of a backup (source, destination, maximum age,
// log file), the optional date/time panel, the Start/Stop button with the
// progress bar and status line, and the menu. Its sources are split by
// concern: FmMain.cpp (form), StartupCommandLine.cpp, RunControl.cpp,
// DateTimeWindow.cpp, SettingsStore.cpp and PathFields.cpp.

#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QMetaObject>
#include <QRect>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimeEdit;
class TCopyFilesThread;

class TFrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* parent = nullptr);
  ~TFrmMain() override;

  // The client area below the menu bar; every control sits in it by place and size.
  QWidget* ClientArea = nullptr;

  QLabel* LblSource = nullptr;
  QLineEdit* BEdtSourcePath = nullptr;
  QLabel* LblDestination = nullptr;
  QLineEdit* BEdtDestinationPath = nullptr;
  QLabel* LblMaxAge = nullptr;
  QLineEdit* EdtMaxAge = nullptr;
  QLabel* LblDays = nullptr;
  QLabel* LblLogFile = nullptr;
  QLineEdit* BEdtLogFile = nullptr;
  QPushButton* BtnStart = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QStatusBar* StatusBar = nullptr;

  QFrame* PnlDateTime = nullptr;
  QLabel* LblStartDate = nullptr;
  QLabel* LblStartTime = nullptr;
  QLabel* LblEndDate = nullptr;
  QLabel* LblEndTime = nullptr;
  QCheckBox* CbxUseDateTime = nullptr;
  QDateEdit* DtpStartDate = nullptr;
  QTimeEdit* DtpStartTime = nullptr;
  QDateEdit* DtpEndDate = nullptr;
  QTimeEdit* DtpEndTime = nullptr;

  QIcon ImageList1;  // the folder picture of the edits' buttons

  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* ShowDateTimeoption1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* N1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* HelpAbout1 = nullptr;

  bool Unattended = false;
  TCopyFilesThread* CopyThread = nullptr;  // not owned: the job frees itself
  std::u16string StartDateText;
  std::u16string EndDateText;
  std::u16string StartTimeText;
  std::u16string EndTimeText;

  // Start-up and command line (StartupCommandLine.cpp).
  void InitializeForm();
  void ProcessCommandLine();
  bool FindSwitch(std::u16string_view name, std::u16string& value) const;
  // The arguments, the program's name not counted. They start as the
  // process's own; the program entry and tests replace them.
  void SetArguments(const QStringList& arguments);

  // Run control (RunControl.cpp).
  void UpdateControls();
  void ApplicationEventsIdle();
  void StartBackup();
  void BtnStartClick();
  void FormCloseQuery(bool& canClose);
  void Exit1Click();
  void EdtMaxAgeExit();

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

  // Path fields (PathFields.cpp).
  void BEdtSourcePathRightButtonClick();
  void BEdtDestinationPathRightButtonClick();
  void BEdtLogFileExit();

  void HelpAbout1Click();

  // Whether the window has accepted a close request.
  bool Closed() const { return closed_; }

  // Draws the window in the font, shrunk where needed so that no caption is
  // cut short or runs into its neighbour; the window starts in the design font.
  void UseFont(const QFont& font);
  // The window's sizes are given with its frame; these are the frame's
  // widths, which the window follows by itself once it is on a screen.
  void ApplyFrameMargins(const QMargins& frame);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void BuildDateTimePanel();
  void BuildMenu();
  void ConnectEvents();
  void LayOutAnchoredControls();
  void RunDeferredSetUp();
  // Runs an event handler; a failure that escapes it goes to the error box.
  template <typename Handler>
  void Guarded(Handler&& handler);
  // Runs an event handler once the event that triggered it has been handled.
  template <typename Handler>
  void Deferred(Handler&& handler);
  void WaitForRunEnd();
  bool StartAllowed() const;
  void ShowRunState();  // caption, progress bar, status line and menu tick
  // The idle refresh runs when the loop next waits, and only after something
  // that can change what it shows: input from the window system, a change of
  // a field it reads, the start or end of a run.
  void RequestIdleRefresh() { idleRefreshDue_ = true; }
  void RefreshIfDue();
  // Leaves a date or time picker on Tab and moves between its parts on the
  // arrow keys, as the pickers of the design's system do.
  bool PickerKey(QObject* watched, const QKeyEvent& key);
  void AddCaption(QLabel*& label, const QString& caption, QWidget* parent, QRect design,
                  bool growsLeft = false);
  void LayOutCaptions();
  bool CaptionsFit() const;

  struct TCaption {
    QLabel* Label;
    QRect Design;
    bool GrowsLeft;  // right-aligned to the control beside it
  };

  std::vector<std::u16string> arguments_;
  std::vector<TCaption> captions_;
  QMargins frameMargins_;
  bool idleRefreshDue_ = true;
  bool starting_ = false;
  bool initialized_ = false;
  bool closed_ = false;
  QWidget* startDatePopup_ = nullptr;
  QWidget* endDatePopup_ = nullptr;
};

extern TFrmMain* FrmMain;

// Dispatches every message waiting in the main thread's queue, the worker's
// calls into the main thread included.
void ServePendingMessages();

// The pickers' values as date-time values. A date picker holds a day, a time
// picker a time of day; setting one changes only that part.
platform::TDateTime PickerDate(const QDateEdit& picker);
void SetPickerDate(QDateEdit& picker, platform::TDateTime value);
platform::TDateTime PickerTime(const QTimeEdit& picker);
void SetPickerTime(QTimeEdit& picker, platform::TDateTime value);
// Whether a stored value can be a picker's date (finite, within the calendar's range).
bool IsPickerDate(const QDateEdit& picker, platform::TDateTime value);

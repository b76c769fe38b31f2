#pragma once
// The main window on Qt: the form (ui/Form.h) made of Qt widgets, and the
// view the window's logic (TFrmMain) speaks to. Widgets carry the design's
// names; what the user does with them goes to the window's input
// (ui/WindowInput.h), which decides what it does.

#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QRect>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "ui/FmMain.h"
#include "ui/Form.h"
#include "ui/MainView.h"
#include "ui/WindowInput.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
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
class QTimer;

namespace ui::qt {

class TMainWindow final : public QMainWindow, public TMainView {
  Q_OBJECT

 public:
  // The arguments start as the process's own; the program entry and tests
  // replace them through Frm().SetArguments before the set-up runs.
  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

  TFrmMain& Frm() { return *frm_; }

  // The client area below the menu bar; every control sits in it by place and size.
  QWidget* ClientArea = nullptr;

  // A control of the form by its name (nullptr for a menu item), and a menu item.
  QWidget* Widget(TControl control) const;
  QAction* Action(TControl item) const;

  // The controls the tests and the view speak to most, as Widget() gives them.
  QLineEdit* BEdtSourcePath = nullptr;
  QLineEdit* BEdtDestinationPath = nullptr;
  QLineEdit* EdtMaxAge = nullptr;
  QLineEdit* BEdtLogFile = nullptr;
  QPushButton* BtnStart = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QStatusBar* StatusBar = nullptr;
  QFrame* PnlDateTime = nullptr;
  QCheckBox* CbxUseDateTime = nullptr;
  QDateEdit* DtpStartDate = nullptr;
  QTimeEdit* DtpStartTime = nullptr;
  QDateEdit* DtpEndDate = nullptr;
  QTimeEdit* DtpEndTime = nullptr;
  QAction* ShowDateTimeoption1 = nullptr;

  QIcon ImageList1;  // the folder picture of the edits' buttons
  QMenuBar* MainMenu1 = nullptr;

  // The status line's whole text, as the logic set it; the line shows it
  // shortened where it does not fit.
  const QString& StatusText() const { return statusText_; }

  // Draws the window in the font, shrunk where needed so that no caption is
  // cut short or runs into its neighbour; the window starts in the design font.
  void UseFont(const QFont& font);
  // The window's sizes are given with its frame; these are the frame's
  // widths, which the window follows by itself once it is on a screen.
  void ApplyFrameMargins(const QMargins& frame);

  // The view.
  void SetText(TControl control, const std::u16string& text) override;
  void SetEnabled(TControl control, bool enabled) override;
  void SetChecked(TControl control, bool checked) override;
  void SetPickerValue(TControl control, platform::TDateTime value) override;
  TDateRange PickerDates() const override;
  void SetDateTimePanelVisible(bool visible) override;
  void SetFocus(TControl control) override;
  void SetCaption(const std::u16string& caption) override;
  void SetStatusText(const std::u16string& text) override;
  void SetBusy(bool busy) override;
  void SetStatusTimer(bool on) override;
  void Close() override;
  void WidenToLargest() override;
  void ServePendingMessages() override;
  void Sleep(int milliseconds) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  QWidget* MakeControl(const form::TControlDesign& design, QWidget* parent);
  void BuildMenu();
  void ConnectEvents();
  void LayOutAnchoredControls();
  // The control a widget of the form is, None for another.
  TControl ControlOf(const QObject* widget) const;
  // Leaves a date or time picker on Tab and moves between its parts on the
  // arrow keys, as the pickers of the design's system do.
  bool PickerKey(QObject* watched, const QKeyEvent& key);
  // Enter in a field or picker: the window's input decides.
  bool EnterKey(QObject* watched, const QKeyEvent& key);
  // Alt+Down and F4, the keys that open a combo box's list: the window's
  // input decides.
  bool DropDownKey(QObject* watched, const QKeyEvent& key);
  // The status text shortened in its middle to the line's width, so that a
  // long path keeps its end, the file's name; the whole text is its tip.
  void ShowStatusText();
  // A drag over a path field, and the drop of a file or folder onto it.
  bool PathDrop(QObject* watched, QEvent& event);
  void LayOutCaptions();
  bool CaptionsFit() const;

  // A label or check box, sized to its caption.
  struct TCaption {
    QWidget* Widget;
    QRect Design;
    bool GrowsLeft;  // right-aligned to the control beside it
  };

  std::array<QWidget*, kControlCount> widgets_{};
  std::vector<std::pair<TControl, QAction*>> actions_;
  std::vector<TCaption> captions_;
  QMargins frameMargins_;
  std::vector<std::pair<QWidget*, TControl>> popups_;  // the date pickers' calendars
  QTimer* statusTimer_ = nullptr;
  QString statusText_;
  std::unique_ptr<TFrmMain> frm_;
  TMainInput input_;
};

}  // namespace ui::qt

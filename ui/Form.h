#pragma once
// The main window and the help window as data: every control's kind,
// caption, cue text, place and anchors, the tab order, the menu, the sizes
// and the fields' first texts. Both front ends build their windows from these
// tables and both window tests check the windows against them, so a caption
// or a place is changed here, once. A front end adds only what its toolkit
// needs: how a kind of control is made and drawn.
//
// Places and sizes are design pixels (96 dpi), within the parent's client
// area. Labels and the check box grow to fit their caption where a font
// needs more room than the design gave them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ui {

// The controls and menu items, by their names in the design. The values are
// the Win32 ids of the controls.
enum class TControl : int {
  None = 0,  // no control: a parent that is the window itself
  LblSource = 100,
  BEdtSourcePath,
  LblDestination,
  BEdtDestinationPath,
  LblMaxAge,
  EdtMaxAge,
  LblDays,
  LblLogFile,
  BEdtLogFile,
  BtnStart,
  ProgressBar1,
  StatusBar,
  PnlDateTime,
  LblStartDate,
  LblStartTime,
  LblEndDate,
  LblEndTime,
  CbxUseDateTime,
  DtpStartDate,
  DtpStartTime,
  DtpEndDate,
  DtpEndTime,
  // The menu.
  ShowDateTimeoption1 = 200,  // shows the date/time panel
  Exit1,
  HelpAbout1,
  CatchUp1,   // ticked: the window's runs catch up on missed days
  Preview1,   // one run that only shows what a backup would copy
  NoCreate1,  // ticked: the window's runs need the destination folder to exist
};

inline constexpr int kFirstControl = static_cast<int>(TControl::LblSource);
inline constexpr int kControlCount = static_cast<int>(TControl::DtpEndTime) - kFirstControl + 1;

namespace form {

enum class TKind {
  Label,
  PathEdit,   // an edit with a folder button at its right end
  DigitEdit,  // an edit the keyboard types only digits into
  Button,
  CheckBox,
  DatePicker,  // with a drop-down calendar
  TimePicker,  // 24-hour time, HH:mm:ss
  ProgressBar,
  StatusBar,
  Panel,  // a raised panel that holds other controls
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TRect&) const = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
};

// The edges of its parent a control keeps its distance to as the window
// changes size. Left and right: the control stretches; bottom alone: it moves.
enum TAnchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
inline constexpr unsigned kTopLeft = kLeft | kTop;

struct TControlDesign {
  TControl Control;
  std::string_view Name;
  TKind Kind;
  TControl Parent;  // None: the window's client area below the menu bar
  TRect Place;
  // A label's, button's or check box's caption ("&" marks the access key of
  // a button or a check box; a label shows it as it is), or the first text of
  // an edit.
  std::u16string_view Text;
  std::u16string_view Cue = {};  // shown in an empty edit
  bool RightAligned = false;     // a label that grows to the left
  unsigned Anchors = kTopLeft;
};

// The window's caption until the set-up adds the version.
inline constexpr std::u16string_view kTitle = u"Tarnivox Backup";
// The client area below the menu bar, as the window opens.
inline constexpr TSize kClientSize{594, 256};
// The largest window, frame and title bar included.
inline constexpr TSize kLargestSize{610, 315};

// In the order of the keyboard's walk (the tab order), each parent before
// its controls.
inline constexpr TControlDesign kControls[] = {
    {TControl::LblSource, "LblSource", TKind::Label, TControl::None, {12, 7, 66, 13}, u"Source Folder"},
    {TControl::BEdtSourcePath,
     "BEdtSourcePath",
     TKind::PathEdit,
     TControl::None,
     {12, 23, 381, 21},
     u"",
     u"Tarnivox folder"},
    {TControl::LblDestination,
     "LblDestination",
     TKind::Label,
     TControl::None,
     {12, 51, 87, 13},
     u"Destination Folder"},
    {TControl::BEdtDestinationPath,
     "BEdtDestinationPath",
     TKind::PathEdit,
     TControl::None,
     {12, 67, 381, 21},
     u"",
     u"Destination Folder"},
    {TControl::LblMaxAge, "LblMaxAge", TKind::Label, TControl::None, {12, 107, 66, 13}, u"Maximum Age"},
    {TControl::EdtMaxAge, "EdtMaxAge", TKind::DigitEdit, TControl::None, {12, 126, 36, 21}, u""},
    {TControl::LblDays, "LblDays", TKind::Label, TControl::None, {52, 130, 24, 13}, u"Days"},
    {TControl::LblLogFile, "LblLogFile", TKind::Label, TControl::None, {92, 107, 36, 13}, u"Log File"},
    {TControl::BEdtLogFile,
     "BEdtLogFile",
     TKind::PathEdit,
     TControl::None,
     {92, 126, 301, 21},
     u"C:\\Logs\\AudioBackup.log",
     u"Log File"},
    {TControl::BtnStart, "BtnStart", TKind::Button, TControl::None, {12, 162, 75, 25}, u"&Start"},
    {TControl::ProgressBar1,
     "ProgressBar1",
     TKind::ProgressBar,
     TControl::None,
     {19, 206, 557, 20},
     u"",
     u"",
     false,
     kLeft | kRight | kBottom},
    {TControl::StatusBar,
     "StatusBar",
     TKind::StatusBar,
     TControl::None,
     {0, 236, 594, 20},
     u"",
     u"",
     false,
     kLeft | kRight | kBottom},
    {TControl::PnlDateTime, "PnlDateTime", TKind::Panel, TControl::None, {405, 8, 181, 189}, u""},
    {TControl::CbxUseDateTime,
     "CbxUseDateTime",
     TKind::CheckBox,
     TControl::PnlDateTime,
     {32, 158, 129, 17},
     u"&Use Date/Time Fields"},
    {TControl::DtpStartDate, "DtpStartDate", TKind::DatePicker, TControl::PnlDateTime, {64, 13, 95, 21}, u""},
    {TControl::DtpStartTime, "DtpStartTime", TKind::TimePicker, TControl::PnlDateTime, {64, 47, 95, 21}, u""},
    {TControl::DtpEndDate, "DtpEndDate", TKind::DatePicker, TControl::PnlDateTime, {64, 82, 95, 21}, u""},
    {TControl::DtpEndTime, "DtpEndTime", TKind::TimePicker, TControl::PnlDateTime, {64, 117, 95, 21}, u""},
    {TControl::LblStartDate,
     "LblStartDate",
     TKind::Label,
     TControl::PnlDateTime,
     {10, 17, 50, 13},
     u"Start Date",
     u"",
     true},
    {TControl::LblStartTime,
     "LblStartTime",
     TKind::Label,
     TControl::PnlDateTime,
     {11, 52, 49, 13},
     u"Start Time",
     u"",
     true},
    {TControl::LblEndDate,
     "LblEndDate",
     TKind::Label,
     TControl::PnlDateTime,
     {16, 87, 44, 13},
     u"End Date",
     u"",
     true},
    {TControl::LblEndTime,
     "LblEndTime",
     TKind::Label,
     TControl::PnlDateTime,
     {17, 122, 43, 13},
     u"End Time",
     u"",
     true},
};

// What the fields hold, for their tool tips and the completion of what is
// typed into them.
struct TFieldHelp {
  TControl Control;
  std::u16string_view Tip;
  std::u16string_view ButtonTip = {};  // of a path field's folder button
  bool HoldsAFile = false;             // a path field completes files, else folders
};

inline constexpr TFieldHelp kFieldHelp[] = {
    {TControl::BEdtSourcePath, u"The recorder's folder, which holds a folder per channel",
     u"Choose the recorder's folder"},
    {TControl::BEdtDestinationPath, u"The folder the backup copies the recordings into",
     u"Choose the destination folder"},
    {TControl::EdtMaxAge, u"How many days back from today the backup reaches"},
    {TControl::BEdtLogFile, u"The file each run writes its log to; empty: no log", u"Choose the log file",
     true},
};

struct TMenuItem {
  TControl Control;
  std::string_view Name;
  std::u16string_view Caption;
  bool Checkable = false;
  std::u16string_view Shortcut = {};  // a function key ("F1") that clicks it from anywhere in the window
};

// A menu of the menu bar. One without items is the design's "-" between two
// menus, a separator.
struct TMenu {
  std::u16string_view Caption;
  std::span<const TMenuItem> Items;
};

inline constexpr TMenuItem kFileItems[] = {
    {TControl::ShowDateTimeoption1, "ShowDateTimeoption1", u"Show &Date/Time option", true},
    {TControl::CatchUp1, "CatchUp1", u"&Catch Up on Missed Days", true},
    {TControl::NoCreate1, "NoCreate1", u"&Require an Existing Destination", true},
    {TControl::Preview1, "Preview1", u"&Preview"},
    {TControl::Exit1, "Exit1", u"E&xit"},
};
inline constexpr TMenuItem kHelpItems[] = {
    {TControl::HelpAbout1, "HelpAbout1", u"Help / &About", false, u"F1"},
};
inline constexpr TMenu kMenuBar[] = {
    {u"&File", kFileItems},
    {u"-", {}},
    {u"&Help", kHelpItems},
};

// The button Enter presses in a field (while it would start a run).
inline constexpr TControl kDefaultButton = TControl::BtnStart;

// The help window: a read-only text box and an OK button that Enter presses.
struct THelpDesign {
  TSize ClientSize;
  TRect Memo;
  TRect Ok;
  std::u16string_view OkCaption;
};
// Seven lines taller than the first design, for the switches beyond it.
inline constexpr THelpDesign kHelp{{532, 276}, {25, 16, 481, 213}, {228, 243, 75, 25}, u"&OK"};

// The design of a control of the window; nullptr for a menu item or None.
constexpr const TControlDesign* Find(TControl control) {
  for (const TControlDesign& design : kControls)
    if (design.Control == control) return &design;
  return nullptr;
}

// The design of a control the form has.
constexpr const TControlDesign& Design(TControl control) { return *Find(control); }

constexpr bool IsKind(TControl control, TKind kind) {
  const TControlDesign* design = Find(control);
  return design != nullptr && design->Kind == kind;
}

constexpr const TFieldHelp* FindHelp(TControl control) {
  for (const TFieldHelp& help : kFieldHelp)
    if (help.Control == control) return &help;
  return nullptr;
}

// A control's or a menu item's name in the design ("control 300" for an id
// the design has not).
std::string Name(TControl control);

// The number of a function key named "F1" to "F24"; 0 for another text.
constexpr int FunctionKey(std::u16string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != u'F') return 0;
  int number = 0;
  for (const char16_t digit : name.substr(1)) {
    if (digit < u'0' || digit > u'9') return 0;
    number = number * 10 + (digit - u'0');
  }
  return number >= 1 && number <= 24 ? number : 0;
}

constexpr bool IsTabStop(TKind kind) {
  using enum TKind;
  switch (kind) {
    case PathEdit:
    case DigitEdit:
    case Button:
    case CheckBox:
    case DatePicker:
    case TimePicker: return true;
    default: return false;
  }
}

// Where a control sits in a parent of the given client size, in the
// window's pixels; scale turns design pixels into the window's.
template <typename Scale>
TRect PlaceIn(const TControlDesign& design, int width, int height, Scale scale) {
  const TRect& place = design.Place;
  TRect result{scale(place.Left), scale(place.Top), scale(place.Width), scale(place.Height)};
  if ((design.Anchors & kLeft) && (design.Anchors & kRight))
    result.Width = width - scale(kClientSize.Width - place.Width);
  if ((design.Anchors & kBottom) && !(design.Anchors & kTop))
    result.Top = height - scale(kClientSize.Height - place.Top);
  return result;
}

}  // namespace form
}  // namespace ui

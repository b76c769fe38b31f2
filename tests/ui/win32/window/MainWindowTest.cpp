// The Win32 main window as the system sees it: each control's class,
// caption, place and size, the tab order, the menu, the frame's limits, the
// font, and what the user's actions report.

#include <algorithm>
#include <ostream>

#include "WindowFixture.h"
#include "ui/win32/ButtonedEdit.h"

namespace ui::win32::testing {
namespace {

// One row of the table that drives ControlTest. Place holds edges, not a width and height, so that
// it compares field by field with what PlaceInParent returns; the rows build it with Design.
struct ControlCase {
  TId Control;
  const char16_t* Class;
  const char16_t* Caption;
  RECT Place;  // left, top, right, bottom within the parent, at 96 dpi
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ControlCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const ControlCase& row, std::ostream* out) { *out << Name(row.Control); }

// Turns a corner and a size into edges: Design(12, 23, 381, 21) gives left 12, top 23, right 393,
// bottom 44.
constexpr RECT Design(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// Labels may be wider than the design where their caption needs it; the
// rest sit exactly where the design puts them.
const ControlCase kControls[] = {
    {TId::LblSource, u"Static", u"Source Folder", Design(12, 7, 66, 13)},
    {TId::BEdtSourcePath, u"Edit", u"", Design(12, 23, 381, 21)},
    {TId::LblDestination, u"Static", u"Destination Folder", Design(12, 51, 87, 13)},
    {TId::BEdtDestinationPath, u"Edit", u"", Design(12, 67, 381, 21)},
    {TId::LblMaxAge, u"Static", u"Maximum Age", Design(12, 107, 66, 13)},
    {TId::EdtMaxAge, u"Edit", u"", Design(12, 126, 36, 21)},
    {TId::LblDays, u"Static", u"Days", Design(52, 130, 24, 13)},
    {TId::LblLogFile, u"Static", u"Log File", Design(92, 107, 36, 13)},
    {TId::BEdtLogFile, u"Edit", u"C:\\Logs\\AudioBackup.log", Design(92, 126, 301, 21)},
    {TId::BtnStart, u"Button", u"&Start", Design(12, 162, 75, 25)},
    {TId::ProgressBar1, u"msctls_progress32", u"", Design(19, 206, 557, 20)},
    {TId::StatusBar, u"msctls_statusbar32", u"", Design(0, 236, 594, 20)},
    {TId::PnlDateTime, u"TarnivoxBackupPanel", u"", Design(405, 8, 181, 189)},
    {TId::LblStartDate, u"Static", u"Start Date", Design(10, 17, 50, 13)},
    {TId::LblStartTime, u"Static", u"Start Time", Design(11, 52, 49, 13)},
    {TId::LblEndDate, u"Static", u"End Date", Design(16, 87, 44, 13)},
    {TId::LblEndTime, u"Static", u"End Time", Design(17, 122, 43, 13)},
    {TId::CbxUseDateTime, u"Button", u"Use Date/Time Fields", Design(32, 158, 129, 17)},
    {TId::DtpStartDate, u"SysDateTimePick32", u"", Design(64, 13, 95, 21)},
    {TId::DtpStartTime, u"SysDateTimePick32", u"", Design(64, 47, 95, 21)},
    {TId::DtpEndDate, u"SysDateTimePick32", u"", Design(64, 82, 95, 21)},
    {TId::DtpEndTime, u"SysDateTimePick32", u"", Design(64, 117, 95, 21)},
};

// WindowTest already derives from the googletest base class, so the parameter comes in through
// WithParamInterface alone. Each row runs as a test of its own, with a window opened by SetUp and
// closed by TearDown.
class ControlTest : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, SitsWhereTheDesignPutsIt) {
  const ControlCase& row = GetParam();
  const HWND control = window_->Control(row.Control);
  ASSERT_NE(control, nullptr);
  // The child window's id is the enum value itself. The tab order test relies on this when it
  // casts an id back to a TId to get a name.
  EXPECT_EQ(::GetDlgCtrlID(control), static_cast<int>(row.Control));
  // Both sides go through Utf8 so that a failure prints readable text. It turns each character
  // outside ASCII into '?', so two captions that differ only in such characters would compare
  // equal.
  EXPECT_EQ(Utf8(ClassName(control)), Utf8(row.Class));
  // The date pickers show a date, not a caption.
  if (ClassName(control) != u"SysDateTimePick32") {
    EXPECT_EQ(Utf8(WindowText(control)), Utf8(row.Caption));
  }
  // The place is relative to the direct parent: a control on the panel is measured from the
  // panel's corner, not the main window's.
  const RECT place = PlaceInParent(control);
  const bool label = ClassName(control) == u"Static";
  // A label on the panel stands left of its picker and ends beside it, so extra width must go to
  // the left. Labels elsewhere start at a fixed left edge and grow to the right.
  const bool growsLeft = ::GetParent(control) == window_->Control(TId::PnlDateTime);
  if (label && growsLeft) {
    // LblStartDate is designed as 10 to 60: its right edge must be 60 exactly, while its left edge
    // may be 10 or less.
    EXPECT_EQ(place.right, row.Place.right) << "right-aligned to its picker";
    EXPECT_LE(place.left, row.Place.left);
  } else {
    EXPECT_EQ(place.left, row.Place.left);
  }
  EXPECT_EQ(place.top, row.Place.top);
  EXPECT_EQ(place.bottom, row.Place.bottom);
  // The check box is no Static, so its left edge was checked exactly above, yet its width may
  // exceed the design as a label's may. Everything else must end exactly at the designed right
  // edge.
  if (label || row.Control == TId::CbxUseDateTime) {
    EXPECT_GE(place.right - place.left, row.Place.right - row.Place.left);
  } else {
    EXPECT_EQ(place.right, row.Place.right);
  }
}

// The control's name becomes the end of the test's name. googletest wants these names unique and
// made of letters, digits or underscores, so a second row for the same control would be refused.
INSTANTIATE_TEST_SUITE_P(Design, ControlTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return Name(info.param.Control); });

TEST_F(WindowTest, ClientAreaIsTheDesignsAndTheFrameLimitsTheOuterSize) {
  const HWND window = window_->Handle();
  RECT client;
  ::GetClientRect(window, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  EXPECT_EQ(client.right, 594);
  EXPECT_EQ(client.bottom, 256);

  // 610 x 315 is the largest window with its frame, title bar and menu bar.
  ::SetWindowPos(window, nullptr, 0, 0, 1000, 1000, SWP_NOMOVE | SWP_NOZORDER);
  RECT outer;
  ::GetWindowRect(window, &outer);
  // The call above asked for 1000 x 1000; the size that results is the one the window's own limits
  // let through.
  EXPECT_EQ(outer.right - outer.left, 610);
  EXPECT_EQ(outer.bottom - outer.top, 315);

  // The progress bar keeps its distances to the edges; the status bar spans the bottom.
  ::GetClientRect(window, &client);
  const RECT bar = PlaceInParent(window_->Control(TId::ProgressBar1));
  EXPECT_EQ(bar.left, 19);
  // The subtracted numbers are the bar's designed edges: 19 + 557 = 576 and 206 + 20 = 226. That
  // leaves 18 pixels on the right and 30 below, measured against the client area read again after
  // the resize.
  EXPECT_EQ(client.right - bar.right, 594 - 576);
  EXPECT_EQ(client.bottom - bar.bottom, 256 - 226);
  const RECT status = PlaceInParent(window_->Control(TId::StatusBar));
  EXPECT_EQ(status.right, client.right);
  EXPECT_EQ(status.bottom, client.bottom);
}

TEST_F(WindowTest, WidensToTheLargestWidthKeepingItsHeight) {
  RECT before;
  ::GetWindowRect(window_->Handle(), &before);
  window_->WidenToLargest();
  RECT after;
  ::GetWindowRect(window_->Handle(), &after);
  EXPECT_EQ(after.right - after.left, 610);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  // Minimised, it comes back at that width.
  window_->Minimize();
  ::SetWindowPos(window_->Handle(), nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER);
  // Called while the window is minimised, so the width it sets can be measured only after the
  // restore that follows.
  window_->WidenToLargest();
  ::ShowWindow(window_->Handle(), SW_RESTORE);
  ::GetWindowRect(window_->Handle(), &after);
  EXPECT_EQ(after.right - after.left, 610);
}

TEST_F(WindowTest, TabWalksTheFieldsThenStartThenThePanel) {
  const HWND window = window_->Handle();
  // Collects the names in the order the Tab key would visit them. A null start gives the first
  // stop, and the walk ends when the search comes round to it again.
  const auto walk = [&] {
    std::vector<std::string> order;
    const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    // The limit of 20 ends the walk if the search never returns to its first item; the longest
    // order expected here has ten.
    for (HWND item = first; item != nullptr && order.size() < 20;) {
      order.push_back(Name(static_cast<TId>(::GetDlgCtrlID(item))));
      item = ::GetNextDlgTabItem(window, item, FALSE);
      if (item == first) break;
    }
    return order;
  };
  const std::vector<std::string> fields{"BEdtSourcePath", "BEdtDestinationPath", "EdtMaxAge", "BEdtLogFile",
                                        "BtnStart"};
  // GetNextDlgTabItem passes over hidden windows and enters a child window's own children only if
  // that child has WS_EX_CONTROLPARENT. The panel's pickers therefore depend on both its
  // visibility and that style.
  EXPECT_EQ(walk(), fields) << "the hidden panel is left out";

  window_->SetDateTimePanelVisible(true);
  std::vector<std::string> all = fields;
  for (const char* picker : {"CbxUseDateTime", "DtpStartDate", "DtpStartTime", "DtpEndDate", "DtpEndTime"})
    all.push_back(picker);
  EXPECT_EQ(walk(), all);
}

TEST_F(WindowTest, MenuHoldsFileSeparatorAndHelp) {
  const HMENU bar = window_->Menu();
  ASSERT_NE(bar, nullptr);
  // The separator counts as an item, which puts Help at position 2.
  ASSERT_EQ(::GetMenuItemCount(bar), 3);
  // Looks items up by position because a separator and an item that opens a submenu have no
  // command id to ask for. The text keeps its '&', so the access keys are checked as well.
  const auto text = [](HMENU menu, UINT position) {
    wchar_t buffer[128] = {};
    ::GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
    return Utf8(U(buffer));
  };
  EXPECT_EQ(text(bar, 0), "&File");
  // For an item that does not exist GetMenuState returns a value with all bits set, which would
  // pass this test. The count asserted above rules that out.
  EXPECT_TRUE(::GetMenuState(bar, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(text(bar, 2), "&Help");

  const HMENU file = ::GetSubMenu(bar, 0);
  ASSERT_EQ(::GetMenuItemCount(file), 2);
  EXPECT_EQ(text(file, 0), "Show &Date/Time option");
  // Menu commands use the same enum as the controls, so SetChecked can take a menu item's id, as
  // it does at the end of this test.
  EXPECT_EQ(::GetMenuItemID(file, 0), static_cast<UINT>(TId::ShowDateTimeoption1));
  EXPECT_EQ(text(file, 1), "E&xit");
  EXPECT_EQ(::GetMenuItemID(file, 1), static_cast<UINT>(TId::Exit1));
  const HMENU help = ::GetSubMenu(bar, 2);
  ASSERT_EQ(::GetMenuItemCount(help), 1);
  EXPECT_EQ(text(help, 0), "Help / &About");
  EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(TId::HelpAbout1));

  window_->SetChecked(TId::ShowDateTimeoption1, true);
  EXPECT_TRUE(::GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
}

TEST_F(WindowTest, EveryControlIsInTahoma8AndNoCaptionIsCutOrTouchesAnother) {
  window_->SetDateTimePanelVisible(true);
  // Relies on the control ids being consecutive from kFirstControl on.
  for (int id = kFirstControl; id < kFirstControl + kControlCount; ++id) {
    if (static_cast<TId>(id) == TId::PnlDateTime) continue;  // shows no text
    const HWND control = window_->Control(static_cast<TId>(id));
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    // WM_GETFONT gives null for a control that was never given a font, and GetObjectW then returns
    // 0. Stopping here keeps the checks below from reading an empty LOGFONTW.
    ASSERT_NE(::GetObjectW(font, sizeof(face), &face), 0) << Name(static_cast<TId>(id));
    EXPECT_EQ(Utf8(U(face.lfFaceName)), "Tahoma");
    // A negative height means the height of the characters without internal leading: 8 x 96 / 72 =
    // 10.67, rounded to 11.
    EXPECT_EQ(face.lfHeight, -11) << "8 points at 96 dpi";
  }
  // The system has that font, not a substitute.
  const HDC dc = ::GetDC(window_->Handle());
  ::SelectObject(dc,
                 reinterpret_cast<HFONT>(::SendMessageW(window_->Control(TId::LblSource), WM_GETFONT, 0, 0)));
  // The LOGFONTW read above only repeats the name that was asked for. The face name of a device
  // context tells which font was really selected.
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::ReleaseDC(window_->Handle(), dc);
  EXPECT_EQ(Utf8(U(face)), "Tahoma");

  for (const TId id :
       {TId::LblSource, TId::LblDestination, TId::LblMaxAge, TId::LblDays, TId::LblLogFile, TId::LblStartDate,
        TId::LblStartTime, TId::LblEndDate, TId::LblEndTime, TId::CbxUseDateTime}) {
    const HWND label = window_->Control(id);
    const RECT place = PlaceInParent(label);
    // Measured in the label's own font, so the result can be compared with the label's size
    // directly.
    const SIZE text =
        TextSize(reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)), WindowText(label));
    EXPECT_LE(text.cx, place.right - place.left) << Name(id) << " is cut";
    EXPECT_LE(text.cy, place.bottom - place.top) << Name(id) << " is cut";
    RECT parent;
    ::GetClientRect(::GetParent(label), &parent);
    RECT inside;
    // The intersection equals the label's own rectangle only if no part of the label lies outside
    // its parent.
    EXPECT_TRUE(::IntersectRect(&inside, &place, &parent) && ::EqualRect(&inside, &place)) << Name(id);
    // Two pixels apart at least, or two captions read as one.
    RECT reach = place;
    ::InflateRect(&reach, 2, 0);
    // Only windows with the same parent are compared, since their places share one coordinate
    // system.
    for (HWND sibling = ::GetWindow(::GetParent(label), GW_CHILD); sibling != nullptr;
         sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
      if (sibling == label) continue;
      const RECT other = PlaceInParent(sibling);
      RECT overlap;
      // Rectangles that merely touch do not intersect, so a gap of exactly two pixels passes.
      // LblDays starts at 52 and reaches to 50, while the age field before it ends at 48.
      EXPECT_FALSE(::IntersectRect(&overlap, &reach, &other))
          << Name(id) << " runs into " << Name(static_cast<TId>(::GetDlgCtrlID(sibling)));
    }
  }
}

TEST_F(WindowTest, PathFieldsShowCueTextsAndAFolderButtonThatTakesNoFocus) {
  const struct {
    TId Edit;
    const char* Cue;
  } fields[] = {{TId::BEdtSourcePath, "Tarnivox folder"},
                {TId::BEdtDestinationPath, "Destination Folder"},
                {TId::BEdtLogFile, "Destination Folder"}};
  for (const auto& field : fields) {
    const HWND edit = window_->Control(field.Edit);
    wchar_t cue[64] = {};
    // The last argument counts characters, not bytes, and matches the size of the buffer.
    ASSERT_TRUE(::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64)) << Name(field.Edit);
    EXPECT_EQ(Utf8(U(cue)), field.Cue);
    const HWND button = RightButton(edit);
    ASSERT_NE(button, nullptr);
    RECT inside;
    ::GetClientRect(edit, &inside);
    const RECT place = PlaceInParent(button);
    EXPECT_EQ(place.right, inside.right) << "at the right end";
    EXPECT_GE(place.right - place.left, 16) << "room for the 16 x 16 folder picture";
    // The text stops before the button.
    const LRESULT margins = ::SendMessageW(edit, EM_GETMARGINS, 0, 0);
    // The high word is the right margin, the low word the left one.
    EXPECT_GT(HIWORD(margins), place.right - place.left);
  }

  ::SetFocus(window_->Control(TId::BEdtLogFile));
  // Moving the focus can itself cause reports. They are let through here and then cleared, so that
  // the list holds only what the click brings.
  Settle();
  events_.Calls.clear();
  const HWND button = RightButton(window_->Control(TId::BEdtSourcePath));
  ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  Settle();
  EXPECT_EQ(events_.Calls, std::vector<std::string>{"RightButtonClick BEdtSourcePath"});
  EXPECT_EQ(::GetFocus(), window_->Control(TId::BEdtLogFile)) << "the log field was not left";
}

TEST_F(WindowTest, ReportsEditsClicksAndExitsButNotWhatTheProgramSets) {
  // Set up by the window itself, once the loop has started.
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "AfterCreate"), 1);
  events_.Calls.clear();

  window_->SetText(TId::EdtMaxAge, u"10");
  // Ticked here, so the BM_CLICK further down turns the box off.
  window_->SetChecked(TId::CbxUseDateTime, true);
  window_->SetPickerValue(TId::DtpStartDate, platform::EncodeDate(2024, 3, 5));
  Settle();
  // An edit control sends EN_CHANGE for a text set by the program just as for a typed one, so an
  // empty list means that the window tells the two apart.
  EXPECT_EQ(events_.Calls, std::vector<std::string>{});

  const HWND maxAge = window_->Control(TId::EdtMaxAge);
  ::SetFocus(maxAge);
  // Lets the focus move finish before any typing. The selection from 0 to -1 then covers the whole
  // "10" set earlier, so the typed 7 replaces it instead of being added to it.
  Settle();
  ::SendMessageW(maxAge, EM_SETSEL, 0, -1);
  ::SendMessageW(maxAge, WM_CHAR, L'7', 0);
  ::SendMessageW(maxAge, WM_CHAR, L'x', 0);  // only digits can be typed
  ::SetFocus(window_->Control(TId::BtnStart));
  Settle();
  ::SendMessageW(window_->Control(TId::BtnStart), BM_CLICK, 0, 0);
  window_->SetDateTimePanelVisible(true);
  ::SendMessageW(window_->Control(TId::CbxUseDateTime), BM_CLICK, 0, 0);
  ::SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(static_cast<int>(TId::HelpAbout1), 0), 0);
  // The command sent last has a zero high word and no window handle, the form in which Windows
  // reports a choice from a menu.
  Settle();
  // An exit is reported once the focus has moved, after what the move itself did.
  const std::vector<std::string> expected{"Exit BEdtSourcePath",
                                          "TextEdited EdtMaxAge 7",
                                          "Exit EdtMaxAge",
                                          "Click BtnStart",
                                          "CheckEdited CbxUseDateTime off",
                                          "Click CbxUseDateTime",
                                          "Click HelpAbout1",
                                          "Exit BtnStart"};
  EXPECT_EQ(events_.Calls, expected);
}

TEST_F(WindowTest, AltSPressesStartAndStopIsAltT) {
  ::SetFocus(window_->Control(TId::EdtMaxAge));
  Settle();
  events_.Calls.clear();
  // Bit 29 of the key data says that Alt is held down. The key is posted, not sent, so that it
  // passes through the message loop instead of going straight to the control's window procedure.
  const HWND focus = ::GetFocus();
  ::PostMessageW(focus, WM_SYSCHAR, L's', 1 << 29);
  Settle();
  // The access key is the letter after the '&', so the new caption moves it from S to T. The focus
  // is asked for again below because the first press may have moved it.
  window_->SetText(TId::BtnStart, u"S&top");
  ::PostMessageW(::GetFocus(), WM_SYSCHAR, L't', 1 << 29);
  Settle();
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "Click BtnStart"), 2);
}

TEST_F(WindowTest, CalendarCloseUpIsReportedAfterThePickedDay) {
  // The order the picker sends them in when a day is clicked in its calendar.
  const HWND picker = window_->Control(TId::DtpStartDate);
  events_.Calls.clear();
  // Pickers notify their parent, here the panel, so the imitated messages go there and not to the
  // main window. The cast is needed because the code is negative in value and would not fit the
  // field's unsigned type inside braces.
  NMHDR closeUp{picker, static_cast<UINT_PTR>(TId::DtpStartDate), static_cast<UINT>(DTN_CLOSEUP)};
  ::SendMessageW(window_->Control(TId::PnlDateTime), WM_NOTIFY, closeUp.idFrom,
                 reinterpret_cast<LPARAM>(&closeUp));
  // Zeroed, so its dwFlags is 0, which is GDT_VALID: the picker holds a date.
  NMDATETIMECHANGE change{};
  change.nmhdr = {picker, closeUp.idFrom, static_cast<UINT>(DTN_DATETIMECHANGE)};
  ::SendMessageW(window_->Control(TId::PnlDateTime), WM_NOTIFY, closeUp.idFrom,
                 reinterpret_cast<LPARAM>(&change));
  Settle();
  EXPECT_EQ(events_.Calls, (std::vector<std::string>{"PickerEdited DtpStartDate", "CloseUp DtpStartDate"}));
}

TEST_F(WindowTest, DisablingTheFocusedControlMovesTheFocusOn) {
  // Stop is disabled while a run winds down; the keyboard must still reach
  // the window afterwards.
  ::SetFocus(window_->Control(TId::BtnStart));
  Settle();
  window_->SetEnabled(TId::BtnStart, false);
  // With the panel hidden, Start is the last tab stop, so the next one is the first field.
  EXPECT_EQ(::GetFocus(), window_->Control(TId::BEdtSourcePath)) << "the tab order wraps round";
  window_->SetEnabled(TId::BtnStart, true);

  // A control without the focus leaves it where it is.
  window_->SetEnabled(TId::EdtMaxAge, false);
  // Also shows that enabling Start again did not pull the focus back to it.
  EXPECT_EQ(::GetFocus(), window_->Control(TId::BEdtSourcePath));
}

TEST_F(WindowTest, PickersReadBackTheirOwnPart) {
  // One value with both a day and a time goes to both pickers, so each must give back its own part
  // without the other.
  const platform::TDateTime value = platform::EncodeDate(2024, 1, 1) + platform::EncodeTime(22, 30, 0);
  window_->SetPickerValue(TId::DtpStartDate, value);
  window_->SetPickerValue(TId::DtpStartTime, value);
  EXPECT_EQ(window_->PickerValue(TId::DtpStartDate), platform::EncodeDate(2024, 1, 1));
  EXPECT_DOUBLE_EQ(window_->PickerValue(TId::DtpStartTime), platform::EncodeTime(22, 30, 0));
  // The text of a picker's window is what it displays, which makes its format visible to the test.
  wchar_t shown[64] = {};
  ::GetWindowTextW(window_->Control(TId::DtpStartTime), shown, 64);
  EXPECT_EQ(Utf8(U(shown)), "22:30:00") << "24-hour time, HH:mm:ss";
}

TEST_F(WindowTest, BusyBarIsAMarqueeAndAnIdleOneStandsStillAtZero) {
  const HWND bar = window_->Control(TId::ProgressBar1);
  window_->SetBusy(true);
  EXPECT_TRUE(::GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);
  window_->SetBusy(false);
  EXPECT_FALSE(::GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);
  // Besides losing the marquee style, the bar must be back at position 0, or it would show a
  // filled part while idle.
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

  window_->SetStatusText(u"Checking C:\\Rec\\Chan1\\20240315");
  EXPECT_EQ(Utf8(window_->StatusText()), "Checking C:\\Rec\\Chan1\\20240315");
}

TEST_F(WindowTest, CloseAsksFirstAndEndsTheLoop) {
  // This is what CloseQuery will answer. WM_CLOSE is sent, not posted, so the window has dealt
  // with it before the next line runs.
  events_.AllowClose = false;
  ::SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window_->Closed());
  EXPECT_TRUE(::IsWindowVisible(window_->Handle()));

  events_.AllowClose = true;
  ::SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(window_->Closed());
  EXPECT_FALSE(::IsWindowVisible(window_->Handle()));
  // No end condition is given, so only the quit request can end this loop; without one the test
  // would hang here.
  TMessageLoop::Run();  // returns: the close ended the loop
  EXPECT_TRUE(TMessageLoop::QuitRequested());
  // One question for each WM_CLOSE, the refused one and the accepted one.
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "CloseQuery"), 2);
}

}  // namespace
}  // namespace ui::win32::testing

namespace ui::win32::testing {
namespace {

TEST_F(WindowTest, ANewScreenDensityScalesPlacesSizesAndFont) {
  // As the system tells a per-monitor aware window moved to a 150 % screen.
  RECT outer;
  ::GetWindowRect(window_->Handle(), &outer);
  // The width is the largest one at the new scale, 610 x 1.5 = 915, so the limit has to be scaled
  // too for the window to take it. The 144 passed below is 96 x 1.5.
  RECT suggested{outer.left, outer.top, outer.left + 915, outer.top + 450};
  ::SendMessageW(window_->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));

  // Half pixels round up: 23 x 1.5 = 34.5 gives 35.
  const RECT edit = PlaceInParent(window_->Control(TId::BEdtSourcePath));
  EXPECT_EQ(edit.left, 18);
  EXPECT_EQ(edit.top, 35);
  // 381 x 1.5 = 571.5, rounded up; in the same way the Start button's 75 becomes 112.5 and then
  // 113.
  EXPECT_EQ(edit.right - edit.left, 572);
  const RECT start = PlaceInParent(window_->Control(TId::BtnStart));
  EXPECT_EQ(start.right - start.left, 113);
  LOGFONTW face{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window_->Control(TId::LblSource), WM_GETFONT, 0, 0)),
               sizeof(face), &face);
  // 8 x 144 / 72 = 16, negative again for the height of the characters.
  EXPECT_EQ(face.lfHeight, -16) << "8 points at 144 dpi";
  // Starts out as zeros, so a limit that the window does not fill in would show up as 0. The
  // question is put to the window directly, without resizing it.
  MINMAXINFO limits{};
  ::SendMessageW(window_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 915);
  EXPECT_EQ(limits.ptMaxTrackSize.y, 473) << "315 x 1.5, rounded";
}

}  // namespace
}  // namespace ui::win32::testing

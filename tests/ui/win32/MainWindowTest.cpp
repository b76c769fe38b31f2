// The Win32 main window as the system sees it: each control's class,
// caption, place and size, the tab order, the menu, the frame's limits, the
// font, and what the user's actions report.

#include <algorithm>
#include <ostream>

#include "WindowFixture.h"
// After the system's main header, which it needs.
#include <shlobj.h>
#include "ui/win32/ButtonedEdit.h"

namespace ui::form {
// Names the row of a table of the form's controls.
void PrintTo(const TControlDesign& design, std::ostream* out) { *out << design.Name; }
}  // namespace ui::form

namespace ui::win32::testing {
namespace {

// The class the system gives each kind of control.
std::string ClassOf(form::TKind kind) {
  // There is no default case, so each kind has to be listed by hand. Both edit kinds share one
  // system class, as do the button and the check box, and the two pickers: the class name alone
  // can't tell such a pair apart.
  switch (kind) {
    case form::TKind::Label: return "Static";
    case form::TKind::PathEdit:
    case form::TKind::DigitEdit: return "Edit";
    case form::TKind::Button:
    case form::TKind::CheckBox: return "Button";
    case form::TKind::DatePicker:
    case form::TKind::TimePicker: return "SysDateTimePick32";
    case form::TKind::ProgressBar: return "msctls_progress32";
    case form::TKind::StatusBar: return "msctls_statusbar32";
    case form::TKind::Panel: return "TarnivoxBackupPanel";
  }
  // Reached only by a kind without a case above. No window class has an empty name, so the class
  // comparison in the control test then fails.
  return "";
}

// Joins the window fixture with one row of the design table. gtest builds a fresh fixture object
// for each row, so a row's test can't lean on what another row's test did.
class ControlTest : public WindowTest, public ::testing::WithParamInterface<form::TControlDesign> {};

// Labels and the check box may be wider than the design where their caption
// needs it; the rest sit exactly where the design puts them.
TEST_P(ControlTest, SitsWhereTheDesignPutsIt) {
  const form::TControlDesign& row = GetParam();
  const HWND control = window_->Control(row.Control);
  // Stops this row here, since the checks below would only query a null handle.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(control), static_cast<int>(row.Control));
  EXPECT_EQ(Utf8(ClassName(control)), ClassOf(row.Kind));
  // A parent of None stands for the main window itself. Otherwise the parent is another control of
  // the form, and the row's place is measured in that control's client area, not the window's.
  const HWND parent = row.Parent == TControl::None ? window_->Handle() : window_->Control(row.Parent);
  EXPECT_EQ(::GetParent(control), parent);
  // The pickers show a date or a time, not a caption.
  if (row.Kind != form::TKind::DatePicker && row.Kind != form::TKind::TimePicker) {
    EXPECT_EQ(Utf8(WindowText(control)), Utf8(std::u16string(row.Text)));
  }
  // The table holds a corner and a size, while a RECT holds edges, so the size is added on: a left
  // of 10 and a width of 50 give a right edge of 60, which is itself just outside.
  const RECT design{row.Place.Left, row.Place.Top, row.Place.Left + row.Place.Width,
                    row.Place.Top + row.Place.Height};
  const RECT place = PlaceInParent(control);
  const bool grows = row.Kind == form::TKind::Label || row.Kind == form::TKind::CheckBox;
  // A right-aligned control takes its extra width on the left. Designed from 10 to 50, it may end
  // up from 4 to 50, but not from 10 to 56.
  if (row.RightAligned) {
    EXPECT_EQ(place.right, design.right) << "right-aligned to its picker";
    EXPECT_LE(place.left, design.left);
  } else {
    EXPECT_EQ(place.left, design.left);
  }
  EXPECT_EQ(place.top, design.top);
  EXPECT_EQ(place.bottom, design.bottom);
  if (grows) {
    EXPECT_GE(place.right - place.left, design.right - design.left);
  } else {
    EXPECT_EQ(place.right, design.right);
  }
}

// gtest accepts only letters, digits and underscores in these names, and no duplicates, so the
// names in the design table have to keep to that.
INSTANTIATE_TEST_SUITE_P(Design, ControlTest, ::testing::ValuesIn(form::kControls),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two different measures are tested: the design's size is that of the client area, while the
// largest size is that of the whole window.
TEST_F(WindowTest, ClientAreaIsTheDesignsAndTheFrameLimitsTheOuterSize) {
  const HWND window = window_->Handle();
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, form::kClientSize.Width);
  EXPECT_EQ(client.bottom, form::kClientSize.Height);

  // The largest window's size counts its frame, title bar and menu bar.
  ::SetWindowPos(window, nullptr, 0, 0, 1000, 1000, SWP_NOMOVE | SWP_NOZORDER);
  // The 1000 x 1000 asked for has to exceed the largest size both ways. The window is then clamped
  // to its limit, and the limit is what gets measured here.
  RECT outer;
  ::GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, form::kLargestSize.Width);
  EXPECT_EQ(outer.bottom - outer.top, form::kLargestSize.Height);

  // The progress bar keeps its distances to the edges; the status bar spans the bottom.
  ::GetClientRect(window, &client);
  // If the window had not grown, the distances below would match even for bars that stay where
  // they are.
  ASSERT_GT(client.right, form::kClientSize.Width);
  for (const TControl anchored : {TControl::ProgressBar1, TControl::StatusBar}) {
    const form::TRect design = form::Design(anchored).Place;
    const RECT place = PlaceInParent(window_->Control(anchored));
    EXPECT_EQ(place.left, design.Left) << Name(anchored);
    // The gap to the right edge must be the design's. With a client width of 600, a left of 10 and
    // a width of 580 the gap is 10, and it must still be 10 once the window is wider.
    EXPECT_EQ(client.right - place.right, form::kClientSize.Width - design.Left - design.Width)
        << Name(anchored);
    EXPECT_EQ(client.bottom - place.bottom, form::kClientSize.Height - design.Top - design.Height)
        << Name(anchored);
  }
}

// The size asked for lies far below the design. The client area is compared, not the outer size,
// because that is where the controls have to fit.
TEST_F(WindowTest, NeverSmallerThanTheDesign) {
  const HWND window = window_->Handle();
  ::SetWindowPos(window, nullptr, 0, 0, 112, 62, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, form::kClientSize.Width);
  EXPECT_EQ(client.bottom, form::kClientSize.Height);
}

TEST_F(WindowTest, WidensToTheLargestWidthKeepingItsHeight) {
  RECT before;
  ::GetWindowRect(window_->Handle(), &before);
  window_->WidenToLargest();
  RECT after;
  ::GetWindowRect(window_->Handle(), &after);
  EXPECT_EQ(after.right - after.left, form::kLargestSize.Width);
  // Only the width may change, so the height is compared with the one measured before the call and
  // not with a fixed number.
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  // Minimised, it comes back at that width.
  ::ShowWindow(window_->Handle(), SW_MINIMIZE);
  ::SetWindowPos(window_->Handle(), nullptr, 0, 0, 500, 200, SWP_NOMOVE | SWP_NOZORDER);
  // Called while minimised, the new width has to go into the restored placement. It can be
  // measured only after SW_RESTORE, since until then the window's rectangle is that of its
  // minimised form.
  window_->WidenToLargest();
  ::ShowWindow(window_->Handle(), SW_RESTORE);
  ::GetWindowRect(window_->Handle(), &after);
  EXPECT_EQ(after.right - after.left, form::kLargestSize.Width);
}

TEST_F(WindowTest, TabWalksTheFieldsThenStartThenThePanel) {
  const HWND window = window_->Handle();
  // Collects the names in the order the system's own dialog navigation visits them.
  // GetNextDlgTabItem wraps round after the last stop, so coming back to the first one ends the
  // walk. The limit of 20 ends it too if the chain never leads back there.
  const auto walk = [&] {
    std::vector<std::string> order;
    const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE);
    for (HWND item = first; item != nullptr && order.size() < 20;) {
      order.push_back(Name(static_cast<TControl>(::GetDlgCtrlID(item))));
      item = ::GetNextDlgTabItem(window, item, FALSE);
      if (item == first) break;
    }
    return order;
  };
  // Both lists follow the order of the design table, which therefore has to be the tab order. The
  // first leaves out what lies on the date and time panel, the second has it as well.
  std::vector<std::string> fields;
  std::vector<std::string> all;
  for (const form::TControlDesign& design : form::kControls) {
    if (!form::IsTabStop(design.Kind)) continue;
    all.push_back(std::string(design.Name));
    if (design.Parent != TControl::PnlDateTime) fields.push_back(std::string(design.Name));
  }
  // A fixed count, so that a table or a tab stop rule that loses a control is noticed. Otherwise
  // the expected and the walked list could shrink together and still agree.
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(walk(), fields) << "the hidden panel is left out";

  // GetNextDlgTabItem skips hidden controls and enters a child window only if that has
  // WS_EX_CONTROLPARENT. With the panel shown, the walk has to reach the controls on it as well.
  window_->SetDateTimePanelVisible(true);
  EXPECT_EQ(walk(), all);
}

TEST_F(WindowTest, MenuHoldsFileSeparatorAndHelp) {
  const HMENU bar = window_->Menu();
  ASSERT_NE(bar, nullptr);
  // Reads a caption by position, because the separator and the submenus on the bar have no command
  // id to ask by.
  const auto text = [](HMENU menu, UINT position) {
    wchar_t buffer[128] = {};
    ::GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
    return Utf8(platform::FromWide(buffer));
  };
  ASSERT_EQ(::GetMenuItemCount(bar), static_cast<int>(std::size(form::kMenuBar)));
  for (UINT position = 0; position < std::size(form::kMenuBar); ++position) {
    const form::TMenu& design = form::kMenuBar[position];
    // A menu without items is how the table marks the separator. It has neither a caption nor a
    // submenu, so the remaining checks are skipped for it.
    if (design.Items.empty()) {
      EXPECT_TRUE(::GetMenuState(bar, position, MF_BYPOSITION) & MF_SEPARATOR) << position;
      continue;
    }
    EXPECT_EQ(text(bar, position), Utf8(std::u16string(design.Caption)));
    const HMENU menu = ::GetSubMenu(bar, static_cast<int>(position));
    ASSERT_EQ(::GetMenuItemCount(menu), static_cast<int>(design.Items.size()));
    for (UINT item = 0; item < design.Items.size(); ++item) {
      // A function key shows after a tab, where the menu right-aligns it.
      const form::TMenuItem& row = design.Items[item];
      // An item with the shortcut F1 must read as its caption, a tab and "F1". One without a
      // shortcut must have no trailing tab.
      const std::u16string shortcut = row.Shortcut.empty() ? u"" : u"\t" + std::u16string(row.Shortcut);
      EXPECT_EQ(text(menu, item), Utf8(std::u16string(row.Caption) + shortcut));
      // The command id is the control's number, so a WM_COMMAND from the menu names its control
      // directly, just as one from a button does.
      EXPECT_EQ(::GetMenuItemID(menu, static_cast<int>(item)), static_cast<UINT>(design.Items[item].Control));
    }
  }
  // The check mark is read back by position, so this first makes sure that the first item of the
  // first menu is the one being checked.
  ASSERT_EQ(form::kMenuBar[0].Items[0].Control, TControl::ShowDateTimeoption1);
  const HMENU file = ::GetSubMenu(bar, 0);
  window_->SetChecked(TControl::ShowDateTimeoption1, true);
  EXPECT_TRUE(::GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
}

TEST_F(WindowTest, EveryControlIsInTahoma8AndNoCaptionIsCutOrTouchesAnother) {
  window_->SetDateTimePanelVisible(true);
  // Goes through the ids and not the table, which relies on the controls being numbered without
  // gaps from kFirstControl.
  for (int id = kFirstControl; id < kFirstControl + kControlCount; ++id) {
    if (static_cast<TControl>(id) == TControl::PnlDateTime) continue;  // shows no text
    const HWND control = window_->Control(static_cast<TControl>(id));
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    // WM_GETFONT answers null for a control that was never given a font. GetObjectW then returns
    // 0, and the test stops before it compares an empty face.
    ASSERT_NE(::GetObjectW(font, sizeof(face), &face), 0) << Name(static_cast<TControl>(id));
    EXPECT_EQ(Utf8(platform::FromWide(face.lfFaceName)), "Tahoma");
    // A negative height is that of the characters without the internal leading: 8 x 96 / 72 =
    // 10.67, rounded to 11.
    EXPECT_EQ(face.lfHeight, -11) << "8 points at 96 dpi";
  }
  // The system has that font, not a substitute.
  const HDC dc = ::GetDC(window_->Handle());
  ::SelectObject(
      dc, reinterpret_cast<HFONT>(::SendMessageW(window_->Control(TControl::LblSource), WM_GETFONT, 0, 0)));
  // A LOGFONT holds only the name that was asked for. GetTextFaceW tells which face was really
  // selected into the device context.
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::ReleaseDC(window_->Handle(), dc);
  EXPECT_EQ(Utf8(platform::FromWide(face)), "Tahoma");

  for (const form::TControlDesign& design : form::kControls) {
    // Only these two kinds may outgrow their design, so they are the ones that could run into a
    // neighbour or out of their parent.
    if (design.Kind != form::TKind::Label && design.Kind != form::TKind::CheckBox) continue;
    const TControl id = design.Control;
    const HWND label = window_->Control(id);
    const RECT place = PlaceInParent(label);
    const SIZE text =
        TextSize(reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)), WindowText(label));
    EXPECT_LE(text.cx, place.right - place.left) << Name(id) << " is cut";
    EXPECT_LE(text.cy, place.bottom - place.top) << Name(id) << " is cut";
    RECT parent;
    ::GetClientRect(::GetParent(label), &parent);
    RECT inside;
    // The common part of the label and its parent's client area equals the label only if the label
    // lies wholly inside.
    EXPECT_TRUE(::IntersectRect(&inside, &place, &parent) && ::EqualRect(&inside, &place)) << Name(id);
    // Two pixels apart at least, or two captions read as one.
    RECT reach = place;
    ::InflateRect(&reach, 2, 0);
    // Walks the children of the label's own parent, so both rectangles are in the same
    // coordinates. Rectangles that merely touch don't intersect: for a label ending at 50 the
    // reach ends at 52, so a neighbour starting at 52 passes and one at 51 fails.
    for (HWND sibling = ::GetWindow(::GetParent(label), GW_CHILD); sibling != nullptr;
         sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
      if (sibling == label) continue;
      const RECT other = PlaceInParent(sibling);
      RECT overlap;
      EXPECT_FALSE(::IntersectRect(&overlap, &reach, &other))
          << Name(id) << " runs into " << Name(static_cast<TControl>(::GetDlgCtrlID(sibling)));
    }
  }
}

TEST_F(WindowTest, PathFieldsShowCueTextsAndAFolderButtonThatTakesNoFocus) {
  int fields = 0;
  for (const form::TControlDesign& field : form::kControls) {
    if (field.Kind != form::TKind::PathEdit) continue;
    ++fields;
    const HWND edit = window_->Control(field.Control);
    wchar_t cue[64] = {};
    // The message returns FALSE if there is no cue to fetch, and the buffer size it takes is in
    // characters, not bytes.
    ASSERT_TRUE(::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64)) << field.Name;
    EXPECT_EQ(Utf8(platform::FromWide(cue)), Utf8(std::u16string(field.Cue)));
    // Beside the text, at the right end, inside the border.
    RECT inside;
    ::GetClientRect(edit, &inside);
    ::MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&inside), 2);
    RECT outer;
    ::GetWindowRect(edit, &outer);
    // The button takes its room from the edit's non-client area: it starts exactly where the
    // client area ends, so the text can't run beneath it. Both rectangles are in screen
    // coordinates, hence the mapping above.
    const RECT button = RightButtonRect(edit);
    EXPECT_EQ(button.left, inside.right);
    EXPECT_EQ(button.top, inside.top);
    EXPECT_EQ(button.bottom, inside.bottom);
    EXPECT_EQ(outer.right - button.right, inside.left - outer.left) << "the border on either side";
    EXPECT_GE(button.right - button.left, 16) << "room for the 16 x 16 folder picture";
  }
  // Makes sure the loop above really checked the three path fields and did not pass by finding
  // none.
  EXPECT_EQ(fields, 3);

  ::SetFocus(window_->Control(TControl::BEdtLogFile));
  // Moving the focus is itself reported, as an exit from the field that had it. That report has to
  // arrive and be cleared before the click, or it would turn up in the comparison below.
  Settle();
  events_.Calls.clear();
  // A click as the system delivers it: where the mouse is, then the press.
  const HWND source = window_->Control(TControl::BEdtSourcePath);
  const RECT button = RightButtonRect(source);
  const LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  // The field's own answer to the hit test goes into the two button messages, as the system would
  // pass it. The test therefore doesn't depend on which code the field picks, only that it isn't
  // the client area's.
  const LRESULT hit = ::SendMessageW(source, WM_NCHITTEST, 0, at);
  EXPECT_NE(hit, HTCLIENT) << "no text cursor, no click into the text";
  ::SendMessageW(source, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
  ::SendMessageW(source, WM_NCLBUTTONUP, static_cast<WPARAM>(hit), at);
  Settle();
  // This is also the full list: an exit from the log field would show here as a second entry.
  EXPECT_EQ(events_.Calls, std::vector<std::string>{"FolderButton BEdtSourcePath"});
  EXPECT_EQ(::GetFocus(), window_->Control(TControl::BEdtLogFile)) << "the log field was not left";
}

TEST_F(WindowTest, F4AndAltDownInAPathFieldReachTheInputAndAltF4StillCloses) {
  // As the loop delivers the keys to the field with the focus.
  const HWND source = window_->Control(TControl::BEdtSourcePath);
  const HWND log = window_->Control(TControl::BEdtLogFile);
  ::SetFocus(source);
  Settle();
  events_.Calls.clear();
  // The close is refused so that Alt+F4 at the end shows up as a question only and the window
  // outlives it.
  events_.AllowClose = false;
  // This bit says that Alt was held down. The system sets it in the key messages of an Alt
  // combination, so the posted ones carry it too.
  constexpr LPARAM kAlt = LPARAM{1} << 29;  // the key message's context code
  ::PostMessageW(source, WM_KEYDOWN, VK_F4, 1);
  ::PostMessageW(source, WM_KEYDOWN, VK_DOWN, 1);  // Down alone moves nothing here
  ::PostMessageW(log, WM_SYSKEYDOWN, VK_DOWN, 1 | kAlt);
  ::PostMessageW(window_->Control(TControl::EdtMaxAge), WM_KEYDOWN, VK_F4, 1);  // no browser there
  Settle();
  // Four keys were posted and two are reported: Down without Alt and F4 in the age field must
  // leave no trace.
  EXPECT_EQ(events_.Calls,
            (std::vector<std::string>{"KeyPressed BEdtSourcePath F4", "KeyPressed BEdtLogFile Alt+Down"}));

  events_.Calls.clear();
  ::PostMessageW(source, WM_SYSKEYDOWN, VK_F4, 1 | kAlt);
  Settle();
  // Alt+F4 arrives as WM_SYSKEYDOWN, just like Alt+Down. The field has to let it through and not
  // report it as its own F4.
  EXPECT_EQ(events_.Calls, std::vector<std::string>{"CloseQuery"}) << "the window's close, not the field's";
}

TEST_F(WindowTest, FilesDroppedOntoAPathFieldReportTheFirst) {
  // What the file manager hands over: a DROPFILES block with the paths.
  const std::wstring paths =
      L"C:\\Rec\\Chan1" + std::wstring(1, L'\0') + L"C:\\Other" + std::wstring(2, L'\0');
  // GHND gives a movable, zeroed block, so the header fields not set below stay 0. The size is in
  // bytes: the header plus 12 + 1 + 8 + 2 = 23 characters of two bytes each. A null ends each
  // path, and a second one ends the list.
  const HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + paths.size() * sizeof(wchar_t));
  auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
  // An offset in bytes from the start of the block to the first path. It has to agree with header
  // + 1, where the paths are copied to.
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::copy(paths.begin(), paths.end(), reinterpret_cast<wchar_t*>(header + 1));
  ::GlobalUnlock(block);
  const HWND destination = window_->Control(TControl::BEdtDestinationPath);
  // The system sends WM_DROPFILES only to a window with this style. The message is sent by hand
  // below and would arrive without it, so the style is checked separately.
  EXPECT_TRUE(::GetWindowLongPtrW(destination, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  events_.Calls.clear();
  ::SendMessageW(destination, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);  // frees the block
  Settle();
  EXPECT_EQ(events_.Calls, std::vector<std::string>{"Dropped BEdtDestinationPath C:\\Rec\\Chan1"});
}

TEST_F(WindowTest, FieldsAndFolderButtonsHaveTheirTips) {
  // A tool is found by its owner window and its id together, and both must match those it was
  // registered with. Otherwise the text stays empty and the comparison fails.
  const auto tip = [this](HWND owner, UINT_PTR id) {
    wchar_t text[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = id;
    tool.lpszText = text;
    ::SendMessageW(window_->Tips(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Utf8(platform::FromWide(text));
  };
  for (const form::TFieldHelp& help : form::kFieldHelp) {
    const HWND field = window_->Control(help.Control);
    // The field's tool belongs to the main window and has the field's handle as its id, whereas
    // the button's belongs to the field and has the id 1.
    EXPECT_EQ(tip(window_->Handle(), reinterpret_cast<UINT_PTR>(field)), Utf8(std::u16string(help.Tip)));
    if (help.ButtonTip.empty()) continue;
    // The button's tool is the edit's own, over the button's place.
    EXPECT_EQ(tip(field, 1), Utf8(std::u16string(help.ButtonTip))) << form::Name(help.Control);
  }
}

TEST_F(WindowTest, ReportsEditsClicksAndExitsButNotWhatTheProgramSets) {
  // Set up by the window itself, once the loop has started.
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "AfterCreate"), 1);
  events_.Calls.clear();

  // An edit control announces a change of its text even when the program makes it, so the window
  // has to tell its own changes from the user's. After these three calls the list must still be
  // empty.
  window_->SetText(TControl::EdtMaxAge, u"10");
  window_->SetChecked(TControl::CbxUseDateTime, true);
  window_->SetPickerValue(TControl::DtpStartDate, platform::EncodeDate(2024, 3, 5));
  Settle();
  EXPECT_EQ(events_.Calls, std::vector<std::string>{});

  // Selecting the whole text first lets the typed 7 replace the 10, which is why the report says 7
  // and not 107 or 710.
  const HWND maxAge = window_->Control(TControl::EdtMaxAge);
  ::SetFocus(maxAge);
  Settle();
  ::SendMessageW(maxAge, EM_SETSEL, 0, -1);
  ::SendMessageW(maxAge, WM_CHAR, L'7', 0);
  ::SendMessageW(maxAge, WM_CHAR, L'x', 0);  // only digits can be typed
  ::SetFocus(window_->Control(TControl::BtnStart));
  Settle();
  ::SendMessageW(window_->Control(TControl::BtnStart), BM_CLICK, 0, 0);
  window_->SetDateTimePanelVisible(true);
  ::SendMessageW(window_->Control(TControl::CbxUseDateTime), BM_CLICK, 0, 0);
  ::SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(static_cast<int>(TControl::HelpAbout1), 0), 0);
  Settle();
  // An exit is reported once the focus has moved, after what the move itself did.
  const std::vector<std::string> expected{
      "Left BEdtSourcePath",        "TextEdited EdtMaxAge 7", "Left EdtMaxAge", "Clicked BtnStart",
      "Clicked CbxUseDateTime off", "Clicked HelpAbout1",     "Left BtnStart"};
  // BM_CLICK gives the check box the focus, yet the exit from Start comes last, after both the
  // box's click and the menu command, because it waits for the loop. The box reports "off" because
  // SetChecked had turned it on above.
  EXPECT_EQ(events_.Calls, expected);
}

TEST_F(WindowTest, AltSPressesStartAndStopIsAltT) {
  ::SetFocus(window_->Control(TControl::EdtMaxAge));
  Settle();
  events_.Calls.clear();
  // IsDialogMessage looks for the mnemonic throughout the window, so the key may go to whichever
  // control has the focus. It is read afresh before the second key, since the first may have moved
  // it.
  const HWND focus = ::GetFocus();
  ::PostMessageW(focus, WM_SYSCHAR, L's', 1 << 29);
  Settle();
  window_->SetText(TControl::BtnStart, u"S&top");
  ::PostMessageW(::GetFocus(), WM_SYSCHAR, L't', 1 << 29);
  Settle();
  // One click under each caption: S while it reads Start, T once it is "S&top". Only the clicks
  // are counted, as the list may hold focus reports too.
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "Clicked BtnStart"), 2);
}

TEST_F(WindowTest, F1IsHelpEnterInAFieldIsReportedAndAltUClicksTheBox) {
  window_->SetDateTimePanelVisible(true);
  // Run for a digit field and a path field, since both are edits that have to pass these keys on
  // and not swallow them.
  for (const TControl field : {TControl::EdtMaxAge, TControl::BEdtLogFile}) {
    ::SetFocus(window_->Control(field));
    Settle();
    events_.Calls.clear();
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_F1, 1);
    Settle();
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    Settle();
    ::PostMessageW(::GetFocus(), WM_SYSCHAR, L'u', 1 << 29);
    Settle();
    // Enter is reported without an exit, so the focus stays in the field. Alt+U moves it to the
    // check box, and the resulting exit is reported last.
    EXPECT_EQ(events_.Calls, (std::vector<std::string>{"Clicked HelpAbout1", "Enter",
                                                       "Clicked CbxUseDateTime on", "Left " + Name(field)}))
        << Name(field);
    // Unchecked again so that the next round's click also reports "on". Setting it from the
    // program adds no report of its own.
    window_->SetChecked(TControl::CbxUseDateTime, false);
  }
  // Start is drawn as the default button.
  EXPECT_TRUE(::GetWindowLongPtrW(window_->Control(TControl::BtnStart), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST_F(WindowTest, CalendarCloseUpIsReportedAfterThePickedDay) {
  // The order the picker sends them in when a day is clicked in its calendar.
  const HWND picker = window_->Control(TControl::DtpStartDate);
  events_.Calls.clear();
  // Both notifications go to the panel, as it is the pickers' parent and a control notifies its
  // parent.
  NMHDR closeUp{picker, static_cast<UINT_PTR>(TControl::DtpStartDate), static_cast<UINT>(DTN_CLOSEUP)};
  ::SendMessageW(window_->Control(TControl::PnlDateTime), WM_NOTIFY, closeUp.idFrom,
                 reinterpret_cast<LPARAM>(&closeUp));
  NMDATETIMECHANGE change{};
  change.nmhdr = {picker, closeUp.idFrom, static_cast<UINT>(DTN_DATETIMECHANGE)};
  ::SendMessageW(window_->Control(TControl::PnlDateTime), WM_NOTIFY, closeUp.idFrom,
                 reinterpret_cast<LPARAM>(&change));
  Settle();
  // The close-up was sent first but must be reported second. It has to be held back until the
  // change is through, or whoever handles it would still find the old day.
  EXPECT_EQ(events_.Calls, (std::vector<std::string>{"PickerEdited DtpStartDate", "ClosedUp DtpStartDate"}));
}

// Windows does not hand the focus on when the focused control is disabled, and a disabled control
// gets no keys, so SetEnabled has to move it.
TEST_F(WindowTest, DisablingTheFocusedControlMovesTheFocusOn) {
  // Stop is disabled while a run winds down; the keyboard must still reach
  // the window afterwards.
  ::SetFocus(window_->Control(TControl::BtnStart));
  Settle();
  window_->SetEnabled(TControl::BtnStart, false);
  // No Settle in between: the focus must have moved by the time SetEnabled returns.
  EXPECT_EQ(::GetFocus(), window_->Control(TControl::BEdtSourcePath)) << "the tab order wraps round";
  window_->SetEnabled(TControl::BtnStart, true);

  // A control without the focus leaves it where it is.
  window_->SetEnabled(TControl::EdtMaxAge, false);
  // This also shows that enabling Start again did not draw the focus back to it.
  EXPECT_EQ(::GetFocus(), window_->Control(TControl::BEdtSourcePath));
}

TEST_F(WindowTest, PickersReadBackTheirOwnPart) {
  // Both pickers are given the same full value, so each has to drop the half it doesn't show: the
  // date comes back without 22:30, the time without the day.
  const platform::TDateTime value = platform::EncodeDate(2024, 1, 1) + platform::EncodeTime(22, 30, 0);
  window_->SetPickerValue(TControl::DtpStartDate, value);
  window_->SetPickerValue(TControl::DtpStartTime, value);
  EXPECT_EQ(window_->PickerValue(TControl::DtpStartDate), platform::EncodeDate(2024, 1, 1));
  // Compared with a tolerance of a few units in the last place, as the time has been through the
  // picker's hours, minutes and seconds and back.
  EXPECT_DOUBLE_EQ(window_->PickerValue(TControl::DtpStartTime), platform::EncodeTime(22, 30, 0));
  wchar_t shown[64] = {};
  ::GetWindowTextW(window_->Control(TControl::DtpStartTime), shown, 64);
  EXPECT_EQ(Utf8(platform::FromWide(shown)), "22:30:00") << "24-hour time, HH:mm:ss";
}

TEST_F(WindowTest, BusyBarIsAMarqueeAndAnIdleOneStandsStillAtZero) {
  const HWND bar = window_->Control(TControl::ProgressBar1);
  window_->SetBusy(true);
  // The moving bar depends on this style, so it has to be added and removed at run time, not just
  // set when the bar is created.
  EXPECT_TRUE(::GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);
  window_->SetBusy(false);
  EXPECT_FALSE(::GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);
  // Leaving the marquee must not leave a partly filled bar behind.
  EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), 0);

  window_->SetStatusText(u"Checking C:\\Rec\\Chan1\\20240315");
  EXPECT_EQ(Utf8(window_->StatusText()), "Checking C:\\Rec\\Chan1\\20240315");
}

TEST_F(WindowTest, ALongStatusShowsItsEndShortenedInTheMiddleAndWholeInItsTip) {
  const HWND status = window_->Control(TControl::StatusBar);
  // Measures with the bar's present font and width. Both change with the screen density further
  // down, so neither may be kept from an earlier call.
  const auto fits = [&](const std::u16string& text) {
    RECT part{};
    ::GetClientRect(status, &part);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(status, WM_GETFONT, 0, 0));
    return TextSize(font, text).cx <= part.right - part.left;
  };
  const auto tip = [&] {
    wchar_t text[1024] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = window_->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(status);
    tool.lpszText = text;
    ::SendMessageW(window_->Tips(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return platform::FromWide(text);
  };
  // 28 + 150 + 26 = 204 characters, far more than the bar can hold. The long folder sits in the
  // middle, where the cut is expected.
  const std::u16string text =
      u"Copying: \\\\archive\\recorder\\" + std::u16string(150, u'x') + u"\\Chan1\\20240315\\101500.wav";
  window_->SetStatusText(text);
  const std::u16string shown = window_->ShownStatusText();
  EXPECT_TRUE(shown.starts_with(u"Copying: \\\\archive\\")) << Utf8(shown);
  EXPECT_TRUE(shown.ends_with(u"\\101500.wav")) << Utf8(shown);
  EXPECT_NE(shown.find(u"..."), std::u16string::npos) << Utf8(shown);
  EXPECT_TRUE(fits(shown)) << Utf8(shown);
  // Only the display is shortened. The window and the tip keep the whole text, which is also what
  // a later width has to be fitted from.
  EXPECT_EQ(window_->StatusText(), text);
  EXPECT_EQ(tip(), text);

  // Shortened anew to each width the line takes.
  // Shortened anew to each width and font the line takes: here another
  // screen density's (the window's width itself barely varies).
  RECT outer;
  ::GetWindowRect(window_->Handle(), &outer);
  // The suggested rectangle is one and a half times the size, matching 144 / 96 = 1.5: a width of
  // 610 becomes 915.
  RECT suggested{outer.left, outer.top, outer.left + 915, outer.top + 450};
  ::SendMessageW(window_->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
  Settle();
  const std::u16string denser = window_->ShownStatusText();
  EXPECT_NE(denser, shown);
  EXPECT_TRUE(denser.ends_with(u"\\101500.wav")) << Utf8(denser);
  EXPECT_TRUE(fits(denser)) << Utf8(denser);
  window_->SetStatusText(text);
  // Setting the whole text again gives the same result, so the line was shortened from the full
  // text and not from its already shortened form.
  EXPECT_EQ(window_->ShownStatusText(), denser) << "as if set at this density";

  window_->SetStatusText(u"Completed: 4 copied, 0 skipped");
  EXPECT_EQ(Utf8(window_->ShownStatusText()), "Completed: 4 copied, 0 skipped") << "what fits shows whole";
  window_->SetStatusText(u"");
  // An empty status must clear the tip too, or it would go on showing the previous path.
  EXPECT_EQ(tip(), u"");
}

TEST_F(WindowTest, CloseAsksFirstAndEndsTheLoop) {
  // A refused close must leave the window visible and the loop running. The same message is then
  // sent again with the close allowed.
  events_.AllowClose = false;
  ::SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window_->Closed());
  EXPECT_TRUE(::IsWindowVisible(window_->Handle()));

  events_.AllowClose = true;
  ::SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(window_->Closed());
  EXPECT_FALSE(::IsWindowVisible(window_->Handle()));
  // Had the close not ended the loop, this call would wait for messages and the test would hang
  // here.
  TMessageLoop::Run();  // returns: the close ended the loop
  EXPECT_TRUE(TMessageLoop::QuitRequested());
  // The question is asked anew for each WM_CLOSE, so a refusal is not remembered: one for the
  // refused close, one for the allowed one.
  EXPECT_EQ(std::count(events_.Calls.begin(), events_.Calls.end(), "CloseQuery"), 2);
}

}  // namespace
}  // namespace ui::win32::testing

namespace ui::win32::testing {
namespace {

// No Settle after the message: the new layout, font and limits must be in place as soon as it has
// been handled.
TEST_F(WindowTest, ANewScreenDensityScalesPlacesSizesAndFont) {
  // As the system tells a per-monitor aware window moved to a 150 % screen.
  RECT outer;
  ::GetWindowRect(window_->Handle(), &outer);
  RECT suggested{outer.left, outer.top, outer.left + 915, outer.top + 450};
  ::SendMessageW(window_->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));

  // Half pixels round up: 23 x 1.5 = 34.5 gives 35.
  const RECT edit = PlaceInParent(window_->Control(TControl::BEdtSourcePath));
  // An exact case, 12 x 1.5 = 18. The width below is a rounded one: 381 x 1.5 = 571.5 gives 572.
  EXPECT_EQ(edit.left, 18);
  EXPECT_EQ(edit.top, 35);
  EXPECT_EQ(edit.right - edit.left, 572);
  const RECT start = PlaceInParent(window_->Control(TControl::BtnStart));
  // 75 x 1.5 = 112.5, again rounded up.
  EXPECT_EQ(start.right - start.left, 113);
  LOGFONTW face{};
  ::GetObjectW(
      reinterpret_cast<HFONT>(::SendMessageW(window_->Control(TControl::LblSource), WM_GETFONT, 0, 0)),
      sizeof(face), &face);
  // 8 x 144 / 72 = 16 exactly. The font is made anew from its point size: scaling the rounded 11
  // would give 16.5.
  EXPECT_EQ(face.lfHeight, -16) << "8 points at 144 dpi";
  // Starts zeroed, so the limits read below can only be the ones the window filled in.
  MINMAXINFO limits{};
  ::SendMessageW(window_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 915);
  EXPECT_EQ(limits.ptMaxTrackSize.y, 473) << "315 x 1.5, rounded";
}

}  // namespace
}  // namespace ui::win32::testing

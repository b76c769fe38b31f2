#include "ui/win32/MainWindow.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Thread.h"
#include "ui/Dialogs.h"
#include "ui/win32/ButtonedEdit.h"
#include "ui/win32/MessageLoop.h"
#include "ui/win32/Resources.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TarnivoxBackupMain";
constexpr wchar_t kPanelClass[] = L"TarnivoxBackupPanel";

// The worker's calls into the main thread are waiting.
constexpr UINT kWmSynchronize = WM_APP + 1;
// A control has lost the focus to another control; wParam is its id.
constexpr UINT kWmControlExit = WM_APP + 2;
// WM_AFTERCREATE where the system refuses to post that one.
constexpr UINT kWmAfterCreateFallback = WM_APP + 3;
// A date picker's drop-down calendar has closed; wParam is its id.
constexpr UINT kWmCloseUp = WM_APP + 4;

// The timer that shows a running backup's newest status.
constexpr UINT_PTR kStatusTimerId = 1;

constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;

bool IsTimePicker(TControl id) { return form::IsKind(id, form::TKind::TimePicker); }
bool IsPicker(TControl id) { return IsTimePicker(id) || form::IsKind(id, form::TKind::DatePicker); }

TDesignRect ToDesignRect(const form::TRect& rect) { return {rect.Left, rect.Top, rect.Width, rect.Height}; }

HMENU IdMenu(TControl id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// The panel only groups its controls: what they report goes on to the main
// window, and it draws the raised edge of the design's panel.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM: return ::SendMessageW(::GetParent(panel), message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(panel, &paint);
      RECT edge;
      ::GetClientRect(panel, &edge);
      ::DrawEdge(dc, &edge, BDR_RAISEDOUTER, BF_RECT);
      ::EndPaint(panel, &paint);
      return 0;
    }
    default: return ::DefWindowProcW(panel, message, wParam, lParam);
  }
}

void RegisterClasses(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return;
  registered = true;

  WNDCLASSEXW main{};
  main.cbSize = sizeof(main);
  main.lpfnWndProc = ::DefWindowProcW;  // replaced by the window's own at creation
  main.hInstance = instance;
  main.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.lpszClassName = kWindowClass;
  ::RegisterClassExW(&main);

  WNDCLASSEXW panel{};
  panel.cbSize = sizeof(panel);
  panel.lpfnWndProc = &PanelProc;
  panel.hInstance = instance;
  panel.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  panel.lpszClassName = kPanelClass;
  ::RegisterClassExW(&panel);
}

SYSTEMTIME ToSystemTime(platform::TDateTime value) {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  platform::DecodeDate(value, year, month, day);
  platform::DecodeTime(value, hour, minute, second, millisecond);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(millisecond);
  return time;
}

platform::TDateTime FromSystemTime(const SYSTEMTIME& time) {
  return platform::EncodeDate(time.wYear, time.wMonth, time.wDay) +
         platform::EncodeTime(time.wHour, time.wMinute, time.wSecond);
}

// The 16 x 16 folder picture of the path fields' buttons, at the density.
TUniqueImageList FolderImages(int dpi) {
  const int size = ::MulDiv(16, dpi, kDesignDpi);
  TUniqueImageList images(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0));
  TUniqueIcon icon(static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kFolderIconId), IMAGE_ICON, size, size, 0)));
  if (!icon) {
    // A program built without the window's resources (never the release).
    SHSTOCKICONINFO stock{};
    stock.cbSize = sizeof(stock);
    HICON stockIcon = nullptr;
    if (SUCCEEDED(::SHGetStockIconInfo(SIID_FOLDER, SHGSI_ICONLOCATION, &stock)))
      ::PrivateExtractIconsW(stock.szPath, stock.iIcon, size, size, &stockIcon, nullptr, 1, 0);
    icon.Reset(stockIcon);
  }
  if (icon) ::ImageList_AddIcon(images.Get(), icon.Get());
  return images;
}

// The text as it fits the width in the font: a path shortened in its
// middle, keeping what follows its last "\\", as the system's path ellipsis
// does. Drawn into a memory DC, which only measures it.
std::u16string ShortenedToWidth(const std::u16string& text, HFONT font, int width) {
  if (text.empty()) return text;
  // The system writes the shortened text over the buffer, which takes up to
  // four characters more.
  std::wstring buffer(text.begin(), text.end());
  buffer.append(5, L'\0');
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = ::SelectObject(dc, font);
  RECT room{0, 0, std::max(width, 0), 0x4000};
  ::DrawTextExW(dc, buffer.data(), static_cast<int>(text.size()), &room,
                DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  buffer.resize(std::wcslen(buffer.c_str()));
  return platform::FromWide(buffer.c_str());
}

}  // namespace

TMainWindow::TMainWindow() : TMainWindow(ownInput_) {
  frm_ = std::make_unique<TFrmMain>(*this);
  ownInput_.Attach(frm_.get());
  TMessageLoop::SetIdleHandler([this] { input_.Idle(); });
  // Input from the user can change what the idle refresh shows: the source
  // folder may have appeared meanwhile, for one.
  TMessageLoop::SetInputHandler([this] { input_.Input(); });
}

TMainWindow::TMainWindow(TWindowInput& input) : input_(input) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES | ICC_DATE_CLASSES |
                                                          ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                          ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&classes);
  RegisterClasses(instance);
  scale_ = TScale(WindowDpi(nullptr));
  window_.Reset(::CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass,
                                  platform::Wide(std::u16string(form::kTitle)), kWindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr));
  if (!window_) throw std::runtime_error("The main window cannot be created");
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  // The window follows the density of the monitor it is on from now on.
  scale_ = TScale(WindowDpi(window_.Get()));

  icon_.Reset(
      static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kMainIconId), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_.Reset(
      static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(kMainIconId), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
  if (icon_) ::SendMessageW(window_.Get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
  if (smallIcon_)
    ::SendMessageW(window_.Get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));

  CreateMenu();
  folderImages_ = FolderImages(scale_.Dpi());
  CreateControls();
  UseDpi(scale_.Dpi());

  // The size of the design, centred on the screen.
  const SIZE outer = OuterSize(SIZE{scale_(form::kClientSize.Width), scale_(form::kClientSize.Height)},
                               kWindowStyle, WS_EX_CONTROLPARENT, true, scale_.Dpi());
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window_.Get(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const int width = std::min<int>(outer.cx, scale_(form::kLargestSize.Width));
  const int height = std::min<int>(outer.cy, scale_(form::kLargestSize.Height));
  ::SetWindowPos(window_.Get(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

  // The worker's calls into this thread wake the loop through the window.
  platform::SetMainThread();
  const HWND handle = window_.Get();
  platform::SetSynchronizeWaker([handle] { ::PostMessageW(handle, kWmSynchronize, 0, 0); });
  TMessageLoop::AddDialogWindow(handle, shortcuts_.Get());

  // Windows reserves message numbers above 0xFFFF and may refuse to post them.
  if (!::PostMessageW(handle, WM_AFTERCREATE, 0, 0)) ::PostMessageW(handle, kWmAfterCreateFallback, 0, 0);
}

TMainWindow::~TMainWindow() {
  if (frm_) {
    TMessageLoop::SetIdleHandler({});
    TMessageLoop::SetInputHandler({});
    // The logic stops a run that is still going, serving this window's
    // messages meanwhile: the window must still be whole, and its input
    // goes nowhere.
    ownInput_.Attach(nullptr);
    frm_.reset();
  }
  platform::SetSynchronizeWaker({});
  TMessageLoop::RemoveDialogWindow(window_.Get());
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
  // The window and its controls go before the font, pictures and icons they
  // are drawn with, which the members would otherwise free first.
  window_.Reset();
}

void TMainWindow::CreateMenu() {
  std::vector<ACCEL> shortcuts;
  const HMENU bar = ::CreateMenu();
  for (const form::TMenu& menu : form::kMenuBar) {
    if (menu.Items.empty()) {
      ::AppendMenuW(bar, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const HMENU popup = ::CreatePopupMenu();
    for (const form::TMenuItem& item : menu.Items) {
      std::u16string caption(item.Caption);
      if (!item.Shortcut.empty()) caption += u"\t" + std::u16string(item.Shortcut);
      ::AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(item.Control), platform::Wide(caption));
      if (const int key = form::FunctionKey(item.Shortcut))
        shortcuts.push_back(
            ACCEL{FVIRTKEY, static_cast<WORD>(VK_F1 + key - 1), static_cast<WORD>(item.Control)});
    }
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                  platform::Wide(std::u16string(menu.Caption)));
  }
  ::SetMenu(window_.Get(), bar);
  if (!shortcuts.empty())
    shortcuts_.Reset(::CreateAcceleratorTableW(shortcuts.data(), static_cast<int>(shortcuts.size())));
}

void TMainWindow::CreateControls() {
  tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_.Get(),
                            nullptr, nullptr, nullptr);
  // Created in the tab order: the window's keyboard walk follows the order
  // of creation.
  for (const form::TControlDesign& design : form::kControls) {
    const HWND parent = design.Parent == TControl::None ? window_.Get() : Control(design.Parent);
    HWND& control = controls_[static_cast<std::size_t>(static_cast<int>(design.Control) - kFirstControl)];
    const std::u16string text(design.Text);
    const auto make = [&](DWORD exStyle, const wchar_t* windowClass, DWORD style) {
      control = ::CreateWindowExW(exStyle, windowClass, platform::Wide(text), WS_CHILD | WS_VISIBLE | style,
                                  0, 0, 0, 0, parent, IdMenu(design.Control), nullptr, nullptr);
    };
    switch (design.Kind) {
      case form::TKind::Label:
        // SS_NOPREFIX: a label shows its "&" as it is.
        make(0, WC_STATICW, (design.RightAligned ? SS_RIGHT : SS_LEFT) | SS_NOPREFIX);
        break;
      case form::TKind::PathEdit:
        control = CreateButtonedEdit(parent, static_cast<int>(design.Control), 0, folderImages_.Get(), 0);
        ::SendMessageW(control, EM_SETCUEBANNER, FALSE,
                       reinterpret_cast<LPARAM>(platform::Wide(std::u16string(design.Cue))));
        if (!text.empty()) SetText(design.Control, text);
        HelpTheField(design);
        break;
      case form::TKind::DigitEdit:
        // Only digits can be typed; a text the program sets is kept as it is.
        make(WS_EX_CLIENTEDGE, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER);
        HelpTheField(design);
        break;
      case form::TKind::Button:
        // BS_NOTIFY: the button reports taking the focus, so that the field
        // it took it from learns it was left.
        make(0, WC_BUTTONW,
             WS_TABSTOP | (design.Control == form::kDefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                 BS_NOTIFY);
        break;
      case form::TKind::CheckBox: make(0, WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY); break;
      case form::TKind::DatePicker:
      case form::TKind::TimePicker: {
        const bool time = design.Kind == form::TKind::TimePicker;
        make(0, DATETIMEPICK_CLASSW, WS_TABSTOP | (time ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT));
        SYSTEMTIME range[2] = {ToSystemTime(FirstPickerDate()), ToSystemTime(LastPickerDate())};
        ::SendMessageW(control, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
        // 24-hour time whatever the user's regional time format.
        if (time) ::SendMessageW(control, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH:mm:ss"));
        break;
      }
      case form::TKind::ProgressBar:
        // Smooth, also when moving back. The design's marquee style is what
        // a run shows; the window starts idle, with a still, empty bar.
        make(0, PROGRESS_CLASSW, PBS_SMOOTH | PBS_SMOOTHREVERSE);
        break;
      case form::TKind::StatusBar: {
        // Placed by the window, not docked by itself, so that it keeps the
        // design's height. One text across the whole bar, drawn without a
        // part's border, as a simple status bar shows it; a real part, since
        // reading back the simple mode's text is not the same on every system.
        make(0, STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE);
        const int wholeWidth = -1;
        ::SendMessageW(control, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&wholeWidth));
        // Its tip is its whole text, of which the line may show a part.
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_.Get();
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        break;
      }
      case form::TKind::Panel:
        // Hidden at creation; WS_EX_CONTROLPARENT lets the keyboard walk
        // enter it.
        control = ::CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                    0, 0, parent, IdMenu(design.Control), nullptr, nullptr);
        break;
    }
  }
}

void TMainWindow::HelpTheField(const form::TControlDesign& design) {
  const form::TFieldHelp* help = form::FindHelp(design.Control);
  const HWND field = Control(design.Control);
  if (help == nullptr || field == nullptr) return;
  const std::u16string tip(help->Tip);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_.Get();
  tool.uId = reinterpret_cast<UINT_PTR>(field);
  tool.lpszText = const_cast<wchar_t*>(platform::Wide(tip));
  ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (design.Kind != form::TKind::PathEdit) return;
  SetButtonTip(field, tips_, std::u16string(help->ButtonTip));
  // Needs the thread's COM apartment, which the program opens; without one
  // the field simply completes nothing.
  ::SHAutoComplete(field, help->HoldsAFile ? SHACF_FILESYSTEM : SHACF_FILESYS_DIRS);
}

HWND TMainWindow::Control(TControl control) const {
  const int index = static_cast<int>(control) - kFirstControl;
  return index >= 0 && index < kControlCount ? controls_[static_cast<std::size_t>(index)] : nullptr;
}

void TMainWindow::UseDpi(int dpi) {
  scale_ = TScale(dpi);
  // The controls take the new font and pictures before the old ones are
  // freed: a control must never hold a deleted font.
  TUniqueFont font = DesignFont(dpi);
  TUniqueImageList images = FolderImages(dpi);
  for (const HWND control : controls_) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  }
  for (const TControl edit : {TControl::BEdtSourcePath, TControl::BEdtDestinationPath, TControl::BEdtLogFile})
    SetButtonImages(Control(edit), images.Get());
  font_ = std::move(font);
  folderImages_ = std::move(images);
  LayOut();
}

void TMainWindow::LayOut() {
  for (const form::TControlDesign& design : form::kControls) {
    if (design.Anchors != form::kTopLeft) continue;  // LayOutAnchored's
    TDesignRect rect = ToDesignRect(design.Place);
    if (design.Kind == form::TKind::Label) {
      // Labels size themselves to their caption, as the design's did.
      const int needed = scale_.Unscale(TextSize(font_.Get(), Text(design.Control)).cx);
      if (needed > rect.Width) {
        if (design.RightAligned) rect.Left -= needed - rect.Width;
        rect.Width = needed;
      }
    } else if (design.Kind == form::TKind::CheckBox) {
      const int box = scale_.Unscale(::GetSystemMetrics(SM_CXMENUCHECK)) + 4;
      rect.Width =
          std::max(rect.Width, box + scale_.Unscale(TextSize(font_.Get(), Text(design.Control)).cx) + 2);
    }
    scale_.Place(Control(design.Control), rect);
  }
  LayOutAnchored();
}

void TMainWindow::LayOutAnchored() {
  RECT client;
  ::GetClientRect(window_.Get(), &client);
  for (const form::TControlDesign& design : form::kControls) {
    if (design.Anchors == form::kTopLeft) continue;
    const form::TRect place = form::PlaceIn(design, client.right, client.bottom, scale_);
    ::SetWindowPos(Control(design.Control), nullptr, place.Left, place.Top, place.Width, place.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowStatusText();  // shortened anew to the line's width
}

void TMainWindow::Show(int showCommand) {
  ::ShowWindow(window_.Get(), showCommand);
  ::UpdateWindow(window_.Get());
}

void TMainWindow::SetText(TControl control, const std::u16string& text) {
  ++settingValue_;
  ::SetWindowTextW(Control(control), platform::Wide(text));
  --settingValue_;
}

std::u16string TMainWindow::Text(TControl control) const { return WindowText(Control(control)); }

void TMainWindow::SetEnabled(TControl control, bool enabled) {
  if (const HWND handle = Control(control)) {
    // A disabled control cannot keep the focus, and the system leaves it
    // with no window at all, where Tab and the access keys no longer reach
    // the window: it goes on to the next control, as Stop, disabled while
    // the run winds down, would otherwise leave it.
    const HWND focus = ::GetFocus();
    if (!enabled && focus != nullptr && (focus == handle || ::IsChild(handle, focus))) {
      const HWND next = ::GetNextDlgTabItem(window_.Get(), handle, FALSE);
      if (next != nullptr && next != handle) ::SetFocus(next);
    }
    ::EnableWindow(handle, enabled);
  } else {
    ::EnableMenuItem(Menu(), static_cast<UINT>(control), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

void TMainWindow::SetChecked(TControl control, bool checked) {
  if (const HWND handle = Control(control)) {
    ::SendMessageW(handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  } else {
    ::CheckMenuItem(Menu(), static_cast<UINT>(control), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void TMainWindow::SetPickerValue(TControl picker, platform::TDateTime value) {
  // A date picker holds a day at midnight, a time picker a time of day on
  // a fixed day, so that each reads back only its own part.
  platform::TDateTime shown = platform::DateOf(value);
  if (IsTimePicker(picker)) shown = platform::EncodeDate(2000, 1, 1) + platform::TimeOf(value);
  SYSTEMTIME time = ToSystemTime(shown);
  ++settingValue_;
  ::SendMessageW(Control(picker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
  --settingValue_;
}

platform::TDateTime TMainWindow::PickerValue(TControl picker) const {
  SYSTEMTIME time{};
  ::SendMessageW(Control(picker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  const platform::TDateTime value = FromSystemTime(time);
  return IsTimePicker(picker) ? platform::TimeOf(value) : platform::DateOf(value);
}

// The month calendar of the pickers knows no day before the calendar
// reform of 1752.
platform::TDateTime TMainWindow::FirstPickerDate() { return platform::EncodeDate(1753, 1, 1); }
platform::TDateTime TMainWindow::LastPickerDate() { return platform::EncodeDate(9999, 12, 31); }

void TMainWindow::SetDateTimePanelVisible(bool visible) {
  ::ShowWindow(Control(TControl::PnlDateTime), visible ? SW_SHOWNA : SW_HIDE);
}

bool TMainWindow::DateTimePanelVisible() const {
  return (::GetWindowLongPtrW(Control(TControl::PnlDateTime), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TMainWindow::SetFocus(TControl control) { ::SetFocus(Control(control)); }

void TMainWindow::SetCaption(const std::u16string& caption) {
  ::SetWindowTextW(window_.Get(), platform::Wide(caption));
}

void TMainWindow::SetStatusText(const std::u16string& text) {
  statusText_ = text;
  ShowStatusText();
}

void TMainWindow::ShowStatusText() {
  const HWND status = Control(TControl::StatusBar);
  if (status == nullptr || !font_) return;
  // The bar's width, which its one part spans, less its border and the room
  // it leaves either side of its text. Not the part's own place: a bar that
  // does not size itself lays its parts out anew only now and then.
  RECT part{};
  ::GetClientRect(status, &part);
  int borders[3] = {};
  ::SendMessageW(status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  int room = part.right - part.left - 2 * borders[0] - scale_(8);
  if (::GetWindowLongPtrW(status, GWL_STYLE) & SBARS_SIZEGRIP) room -= ::GetSystemMetrics(SM_CXVSCROLL);
  const std::u16string shown = ShortenedToWidth(statusText_, font_.Get(), room);
  ::SendMessageW(status, SB_SETTEXTW, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(platform::Wide(shown)));
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_.Get();
  tool.uId = reinterpret_cast<UINT_PTR>(status);
  tool.lpszText = const_cast<wchar_t*>(platform::Wide(statusText_));
  ::SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::u16string TMainWindow::ShownStatusText() const {
  const HWND status = Control(TControl::StatusBar);
  const auto length = LOWORD(::SendMessageW(status, SB_GETTEXTLENGTHW, 0, 0));
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return std::u16string(text.begin(), text.end());
}

void TMainWindow::SetStatusTimer(bool on) {
  if (on) {
    ::SetTimer(window_.Get(), kStatusTimerId, static_cast<UINT>(kStatusInterval), nullptr);
  } else {
    ::KillTimer(window_.Get(), kStatusTimerId);
  }
}

void TMainWindow::SetBusy(bool busy) {
  const HWND bar = Control(TControl::ProgressBar1);
  busy_ = busy;
  ShowBusyOnTaskbar(busy);
  const LONG_PTR style = ::GetWindowLongPtrW(bar, GWL_STYLE);
  if (busy) {
    ::SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
    ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 0);
  } else {
    // A still bar draws nothing more until it is busy again.
    ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    ::SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(bar, PBM_SETPOS, 0, 0);
    // Neither the style nor a position it already has makes the bar draw
    // itself again: the marquee's last chunk would stay.
    ::InvalidateRect(bar, nullptr, TRUE);
  }
}

void TMainWindow::ShowBusyOnTaskbar(bool busy) {
  // The window starts busy until its first refresh: the button is asked
  // for only once a run makes it so, and a window without one never asks.
  if (!taskbar_ && busy && ::IsWindowVisible(window_.Get())) {
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  taskbar_.PutVoid())) ||
        FAILED(taskbar_->HrInit()))
      taskbar_.Reset();
  }
  if (!taskbar_) return;
  taskbarBusy_ = busy && SUCCEEDED(taskbar_->SetProgressState(window_.Get(),
                                                              busy ? TBPF_INDETERMINATE : TBPF_NOPROGRESS));
}

void TMainWindow::Close() {
  if (closed_) return;
  if (!input_.CloseQuery()) return;
  closed_ = true;
  ::ShowWindow(window_.Get(), SW_HIDE);
  ::PostQuitMessage(0);
}

void TMainWindow::WidenToLargest() {
  const int width = scale_(form::kLargestSize.Width);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  ::GetWindowPlacement(window_.Get(), &placement);
  if (placement.showCmd == SW_SHOWMINIMIZED || ::IsIconic(window_.Get())) {
    // A minimised window keeps the size it comes back with in its placement.
    placement.rcNormalPosition.right = placement.rcNormalPosition.left + width;
    ::SetWindowPlacement(window_.Get(), &placement);
    return;
  }
  RECT outer;
  ::GetWindowRect(window_.Get(), &outer);
  ::SetWindowPos(window_.Get(), nullptr, 0, 0, width, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainWindow::ServePendingMessages() {
  TMessageLoop::ServePending();
  platform::CheckSynchronize();
}

void TMainWindow::Sleep(int milliseconds) {
  // Only the worker's calls: the window's own messages wait for the caller,
  // which serves them between its waits.
  platform::ServeCallsFor(milliseconds);
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TMainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->Handle(message, wParam, lParam);
  } catch (...) {
    // Nothing may leave a window procedure by an exception.
    ShowCurrentException();
  }
  return 0;
}

LRESULT TMainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.Get();
  switch (message) {
    case WM_AFTERCREATE:
    case kWmAfterCreateFallback: input_.AfterCreate(); return 0;
    case kWmSynchronize: platform::CheckSynchronize(); return 0;
    case WM_TIMER:
      if (wParam != kStatusTimerId) break;
      input_.StatusTimer();
      return 0;
    case kWmControlExit: input_.Left(static_cast<TControl>(wParam)); return 0;
    case kWmCloseUp: input_.ClosedUp(static_cast<TControl>(wParam)); return 0;
    case kWmDropDownKey:
      return input_.KeyPressed(static_cast<TControl>(wParam), lParam == VK_F4 ? TKey::F4 : TKey::AltDown) ? 1
                                                                                                          : 0;
    case kWmPathDropped:
      input_.Dropped(static_cast<TControl>(wParam),
                     platform::FromWide(reinterpret_cast<const wchar_t*>(lParam)));
      return 0;
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_NOTIFY: Notify(*reinterpret_cast<const NMHDR*>(lParam)); return 0;
    case WM_SIZE: LayOutAnchored(); break;
    case WM_GETMINMAXINFO: {
      auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
      limits.ptMaxTrackSize = POINT{scale_(form::kLargestSize.Width), scale_(form::kLargestSize.Height)};
      // Smaller than the design, the anchored bars would slide over the
      // fields and Start.
      const SIZE design = OuterSize(SIZE{scale_(form::kClientSize.Width), scale_(form::kClientSize.Height)},
                                    kWindowStyle, WS_EX_CONTROLPARENT, true, scale_.Dpi());
      limits.ptMinTrackSize = POINT{std::min<LONG>(design.cx, limits.ptMaxTrackSize.x),
                                    std::min<LONG>(design.cy, limits.ptMaxTrackSize.y)};
      return 0;
    }
    case WM_DPICHANGED: {
      UseDpi(LOWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE: Close(); return 0;
    case WM_ACTIVATEAPP:
      if (wParam) TMessageLoop::NoteInput();
      break;
    case WM_ACTIVATE:
      // A plain window does not give the focus back to its control when it
      // is active again, as a dialog does.
      if (LOWORD(wParam) != WA_INACTIVE && !::IsIconic(window)) {
        HWND target = active_ != 0 ? Control(static_cast<TControl>(active_)) : nullptr;
        if (target == nullptr || !::IsWindowVisible(target) || !::IsWindowEnabled(target))
          target = ::GetNextDlgTabItem(window, nullptr, FALSE);
        if (target != nullptr) ::SetFocus(target);
        return 0;
      }
      break;
    default: break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void TMainWindow::Command(int id, int code, HWND control) {
  const auto which = static_cast<TControl>(id);
  if (control == nullptr && id == IDOK) {
    // Enter, from the dialog keys, in a control that takes no Enter itself.
    input_.Enter();
    return;
  }
  if (control == nullptr) {
    // A menu item (code 0) or an accelerator (code 1).
    input_.Clicked(which);
    return;
  }
  switch (code) {
    case kRightButtonClicked: input_.FolderButton(which); return;
    case EN_SETFOCUS:
    case BN_SETFOCUS: Activated(which); return;
    case EN_CHANGE: ReportEdit(which); return;
    case BN_CLICKED:
      input_.Clicked(which, form::IsKind(which, form::TKind::CheckBox) &&
                                ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
      return;
    default: return;
  }
}

void TMainWindow::Notify(const NMHDR& header) {
  const auto which = static_cast<TControl>(header.idFrom);
  switch (header.code) {
    case NM_SETFOCUS: Activated(which); break;
    case DTN_DATETIMECHANGE: ReportEdit(which); break;
    // The picker reports its calendar closed before the day picked there
    // (DTN_DATETIMECHANGE), and before it even holds that day: the close-up
    // is reported once the change has been.
    case DTN_CLOSEUP: ::PostMessageW(window_.Get(), kWmCloseUp, static_cast<WPARAM>(header.idFrom), 0); break;
    default: break;
  }
}

void TMainWindow::ReportEdit(TControl control) {
  if (settingValue_ > 0) return;
  if (IsPicker(control))
    input_.PickerEdited(control, PickerValue(control));
  else
    input_.TextEdited(control, Text(control));
}

void TMainWindow::Activated(TControl control) {
  const int id = static_cast<int>(control);
  if (id == active_) return;
  // Reported once the move is over, as the control's exit event is.
  if (active_ != 0) ::PostMessageW(window_.Get(), kWmControlExit, static_cast<WPARAM>(active_), 0);
  active_ = id;
}

}  // namespace ui::win32

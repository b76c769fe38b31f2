#include "ui/win32/FmHelp.h"

#include <stdexcept>
#include <utility>

#include "ui/Form.h"
#include "ui/win32/MessageLoop.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TarnivoxBackupHelp";
// A fixed dialog frame with the close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

TDesignRect ToDesignRect(const form::TRect& rect) { return {rect.Left, rect.Top, rect.Width, rect.Height}; }

// The text box wants its lines ended by CR LF.
std::u16string WithCrLf(const std::u16string& text) {
  std::u16string result;
  for (const char16_t c : text) {
    if (c == u'\n') result += u'\r';
    result += c;
  }
  return result;
}

void RegisterHelpClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW help{};
  help.cbSize = sizeof(help);
  help.lpfnWndProc = ::DefWindowProcW;
  help.hInstance = instance;
  help.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  help.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  help.lpszClassName = kWindowClass;
  ::RegisterClassExW(&help);
}

}  // namespace

TFrmHelp::TFrmHelp(HWND owner, const std::u16string& text) : owner_(owner) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterHelpClass(instance);
  window_.Reset(::CreateWindowExW(kExStyle, kWindowClass, platform::Wide(std::u16string(form::kTitle)),
                                  kStyle, 0, 0, 0, 0, owner, nullptr, instance, nullptr));
  if (!window_) throw std::runtime_error("The help window cannot be created");
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));

  // Read-only: the text can be selected and copied but not changed; no
  // wrapping, no scroll bars, and not reached by Tab.
  memo_ =
      ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, platform::Wide(WithCrLf(text)),
                        WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                        0, 0, 0, 0, window_.Get(), nullptr, nullptr, nullptr);
  // IDOK: Enter presses it wherever the focus is.
  ok_ = ::CreateWindowExW(0, WC_BUTTONW, platform::Wide(std::u16string(form::kHelp.OkCaption)),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, window_.Get(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  UseDpi(WindowDpi(window_.Get()));
  TMessageLoop::AddDialogWindow(window_.Get());
}

TFrmHelp::~TFrmHelp() {
  TMessageLoop::RemoveDialogWindow(window_.Get());
  ::SetWindowLongPtrW(window_.Get(), GWLP_USERDATA, 0);
  // The window and its controls go before the font they are drawn with.
  window_.Reset();
}

void TFrmHelp::UseDpi(int dpi) {
  scale_ = TScale(dpi);
  // The old font is freed only once no control holds it.
  TUniqueFont font = DesignFont(dpi);
  for (const HWND control : {memo_, ok_})
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  font_ = std::move(font);
  // The font's own margins leave the longest line a pixel short of room in
  // Tahoma 8; two pixels a side show it whole, with room for the caret.
  ::SendMessageW(memo_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(scale_(2), scale_(2)));
  scale_.Place(memo_, ToDesignRect(form::kHelp.Memo));
  scale_.Place(ok_, ToDesignRect(form::kHelp.Ok));
  const SIZE outer =
      OuterSize(SIZE{scale_(form::kHelp.ClientSize.Width), scale_(form::kHelp.ClientSize.Height)}, kStyle,
                kExStyle, false, dpi);
  ::SetWindowPos(window_.Get(), nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFrmHelp::ShowModal() {
  // Centred over the main window, or over the screen while that is
  // minimised or hidden.
  RECT over{};
  if (owner_ != nullptr && ::IsWindowVisible(owner_) && !::IsIconic(owner_)) {
    ::GetWindowRect(owner_, &over);
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(
        ::MonitorFromWindow(owner_ != nullptr ? owner_ : window_.Get(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    over = monitor.rcWork;
  }
  RECT own;
  ::GetWindowRect(window_.Get(), &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  ::SetWindowPos(window_.Get(), nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  // While it is shown, the main window and its menu take no input.
  if (owner_ != nullptr) ::EnableWindow(owner_, FALSE);
  modal_ = true;
  ::ShowWindow(window_.Get(), SW_SHOW);
  ::SetFocus(ok_);
  const HWND window = window_.Get();
  TMessageLoop::Run([window] { return !::IsWindowVisible(window); });
  if (::IsWindowVisible(window)) BtnOKClick();  // the program is ending
  modal_ = false;
}

void TFrmHelp::BtnOKClick() {
  // The owner is enabled first, so that it, and not another program, is
  // active once this window has gone.
  if (modal_ && owner_ != nullptr) ::EnableWindow(owner_, TRUE);
  ::ShowWindow(window_.Get(), SW_HIDE);
}

LRESULT CALLBACK TFrmHelp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TFrmHelp*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TFrmHelp::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.Get();
  switch (message) {
    case WM_COMMAND:
      // Esc comes as IDCANCEL and ends the window as OK does.
      if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) &&
          (HIWORD(wParam) == BN_CLICKED || lParam == 0))
        BtnOKClick();
      return 0;
    case WM_CLOSE: BtnOKClick(); return 0;
    case WM_CTLCOLORSTATIC:
      // The read-only text box keeps the window colour of an edit.
      if (reinterpret_cast<HWND>(lParam) == memo_) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus == nullptr || (focus != memo_ && focus != ok_)) ::SetFocus(ok_);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      UseDpi(LOWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return 0;
    }
    default: break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ui::win32

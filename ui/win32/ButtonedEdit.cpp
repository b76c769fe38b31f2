#include "ui/win32/ButtonedEdit.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

namespace ui::win32 {

namespace {

constexpr UINT_PTR kSubclassId = 1;
// The edit's own messages: a new picture list (lParam), and where its
// button is; an edit uses no message numbers from WM_APP on.
constexpr UINT kSetImages = WM_APP + 100;
constexpr UINT kGetButtonRect = WM_APP + 101;
// The tips control (wParam) and the button's tip (lParam, a wide text).
constexpr UINT kSetTip = WM_APP + 102;
// The button's tool among the edit's tools in the tips control.
constexpr UINT_PTR kButtonTool = 1;

struct TButtonedEdit {
  HIMAGELIST Images;
  int Image;
  int Width = 0;  // of the button, as the edit's frame was last laid out
  HWND Tips = nullptr;
};

int ImageWidth(HIMAGELIST images) {
  int width = 0;
  int height = 0;
  ::ImageList_GetIconSize(images, &width, &height);
  return width;
}

// On the screen: right of the edit's client area and as high as it.
RECT ButtonRect(HWND edit, const TButtonedEdit& state) {
  RECT client;
  ::GetClientRect(edit, &client);
  ::MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return {client.right, client.top, client.right + state.Width, client.bottom};
}

// The tips control sees the mouse only in client coordinates, where the
// button lies right of the client area.
TTTOOLINFOW ButtonTool(HWND edit, const TButtonedEdit& state) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = edit;
  tool.uId = kButtonTool;
  tool.rect = ButtonRect(edit, state);
  ::MapWindowPoints(nullptr, edit, reinterpret_cast<POINT*>(&tool.rect), 2);
  return tool;
}

void Draw(HWND edit, const TButtonedEdit& state) {
  RECT window;
  ::GetWindowRect(edit, &window);
  RECT place = ButtonRect(edit, state);
  ::OffsetRect(&place, -window.left, -window.top);
  const HDC dc = ::GetWindowDC(edit);
  // The edit's own background: the window colour, or button face when the
  // edit is disabled or read-only, as the edit paints itself.
  const bool grey = !::IsWindowEnabled(edit) || (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0;
  ::FillRect(dc, &place, ::GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  int width = 0;
  int height = 0;
  ::ImageList_GetIconSize(state.Images, &width, &height);
  const int left = place.left + (place.right - place.left - width) / 2;
  const int top = place.top + (place.bottom - place.top - height) / 2;
  ::ImageList_Draw(state.Images, state.Image, dc, left, top,
                   ::IsWindowEnabled(edit) ? ILD_NORMAL : ILD_BLEND50);
  ::ReleaseDC(edit, dc);
}

bool IsDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// F4 alone, or Down with Alt alone; which of them, or 0.
WPARAM DropDownKey(UINT message, WPARAM key, LPARAM flags) {
  const bool alt = (flags & (1 << 29)) != 0;  // the key message's context code
  if (IsDown(VK_CONTROL) || IsDown(VK_SHIFT)) return 0;
  if (message == WM_KEYDOWN && key == VK_F4 && !alt) return VK_F4;
  if (message == WM_SYSKEYDOWN && key == VK_DOWN && alt) return VK_DOWN;
  return 0;
}

// The frame changes with the picture's size: the system lays it out anew.
void FrameChanged(HWND edit) {
  ::SetWindowPos(edit, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto& state = *reinterpret_cast<TButtonedEdit*>(data);
  switch (message) {
    case WM_NCCALCSIZE: {
      // The border first; the button takes the right end of what is left,
      // square, and at least as wide as its picture with a pixel on each side.
      const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
      RECT& client =
          wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : *reinterpret_cast<RECT*>(lParam);
      const int height = std::max<int>(client.bottom - client.top, 0);
      state.Width = std::min<int>(std::max(height, ImageWidth(state.Images) + 2),
                                  std::max<int>(client.right - client.left, 0));
      client.right -= state.Width;
      return result;
    }
    case WM_NCPAINT: {
      const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
      Draw(edit, state);
      return result;
    }
    case WM_NCHITTEST: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT button = ButtonRect(edit, state);
      if (::PtInRect(&button, point)) return HTBORDER;
      break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT button = ButtonRect(edit, state);
      if (!::PtInRect(&button, point)) break;
      if (::IsWindowEnabled(edit))
        ::SendMessageW(::GetParent(edit), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(edit), kRightButtonClicked),
                       reinterpret_cast<LPARAM>(edit));
      return 0;
    }
    case kSetImages:
      state.Images = reinterpret_cast<HIMAGELIST>(lParam);
      FrameChanged(edit);
      ::RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return 0;
    case kSetTip: {
      state.Tips = reinterpret_cast<HWND>(wParam);
      TTTOOLINFOW tool = ButtonTool(edit, state);
      tool.lpszText = reinterpret_cast<wchar_t*>(lParam);
      ::SendMessageW(state.Tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      return 0;
    }
    case WM_SIZE:
      if (state.Tips != nullptr) {
        TTTOOLINFOW tool = ButtonTool(edit, state);
        ::SendMessageW(state.Tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
      }
      break;
    case WM_NCMOUSEMOVE:
      if (state.Tips != nullptr) {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ScreenToClient(edit, &point);
        MSG move{edit, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y), 0, {}};
        ::SendMessageW(state.Tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
      }
      break;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wParam);
      const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      if (length > 0 && ::DragQueryFileW(drop, 0, path.data(), length + 1) == length) {
        path.resize(length);
        ::SendMessageW(::GetParent(edit), kWmPathDropped, static_cast<WPARAM>(::GetDlgCtrlID(edit)),
                       reinterpret_cast<LPARAM>(path.c_str()));
      }
      ::DragFinish(drop);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (const WPARAM key = DropDownKey(message, wParam, lParam)) {
        if (::SendMessageW(::GetParent(edit), kWmDropDownKey, static_cast<WPARAM>(::GetDlgCtrlID(edit)),
                           static_cast<LPARAM>(key)) != 0)
          return 0;
      }
      break;
    case kGetButtonRect: *reinterpret_cast<RECT*>(lParam) = ButtonRect(edit, state); return 0;
    case WM_ENABLE: ::RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(edit, &EditProc, kSubclassId);
      delete &state;
      break;
    default: break;
  }
  return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

HWND CreateButtonedEdit(HWND parent, int id, DWORD extraStyle, HIMAGELIST images, int image) {
  const HWND edit =
      ::CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES, WC_EDITW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | extraStyle, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (edit == nullptr) return nullptr;
  ::SetWindowSubclass(edit, &EditProc, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(new TButtonedEdit{images, image}));
  FrameChanged(edit);
  return edit;
}

RECT RightButtonRect(HWND edit) {
  RECT rect{};
  ::SendMessageW(edit, kGetButtonRect, 0, reinterpret_cast<LPARAM>(&rect));
  return rect;
}

void SetButtonTip(HWND edit, HWND tips, const std::u16string& text) {
  ::SendMessageW(edit, kSetTip, reinterpret_cast<WPARAM>(tips),
                 reinterpret_cast<LPARAM>(platform::Wide(text)));
}

void SetButtonImages(HWND edit, HIMAGELIST images) {
  ::SendMessageW(edit, kSetImages, 0, reinterpret_cast<LPARAM>(images));
}

}  // namespace ui::win32

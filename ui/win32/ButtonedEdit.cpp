#include "ui/win32/ButtonedEdit.h"

#include <algorithm>

namespace ui::win32 {

namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr int kButtonId = 1;
// The edit's own message for a new picture list (lParam); an edit uses no
// message numbers from WM_APP on.
constexpr UINT kSetImages = WM_APP + 100;

struct TButtonedEdit {
  HIMAGELIST Images;
  int Image;
  HWND Button = nullptr;
};

int ImageWidth(HIMAGELIST images) {
  int width = 0;
  int height = 0;
  ::ImageList_GetIconSize(images, &width, &height);
  return width;
}

// The button is square, as high as the edit's inside, and at least as wide
// as its picture with a pixel on each side.
void LayOut(HWND edit, TButtonedEdit& state) {
  RECT client;
  ::GetClientRect(edit, &client);
  const int width = std::max<int>(client.bottom, ImageWidth(state.Images) + 2);
  ::SetWindowPos(state.Button, nullptr, client.right - width, 0, width, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // The text ends before the button.
  ::SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + 1));
}

void Draw(HWND edit, const TButtonedEdit& state, const DRAWITEMSTRUCT& item) {
  // The edit's own background: the window colour, or button face when the
  // edit is disabled or read-only, as the edit paints itself.
  const bool grey = !::IsWindowEnabled(edit) || (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0;
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  int width = 0;
  int height = 0;
  ::ImageList_GetIconSize(state.Images, &width, &height);
  const int left = item.rcItem.left + (item.rcItem.right - item.rcItem.left - width) / 2;
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - height) / 2;
  ::ImageList_Draw(state.Images, state.Image, item.hDC, left, top,
                   ::IsWindowEnabled(edit) ? ILD_NORMAL : ILD_BLEND50);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto& state = *reinterpret_cast<TButtonedEdit*>(data);
  switch (message) {
    case WM_SIZE:
    case WM_SETFONT: {
      // The edit sets its margins anew for a new font.
      const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
      LayOut(edit, state);
      return result;
    }
    case kSetImages:
      state.Images = reinterpret_cast<HIMAGELIST>(lParam);
      LayOut(edit, state);
      ::InvalidateRect(state.Button, nullptr, TRUE);
      return 0;
    case WM_ENABLE: ::InvalidateRect(state.Button, nullptr, TRUE); break;
    case WM_DRAWITEM:
      if (wParam == kButtonId) {
        Draw(edit, state, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && (HIWORD(wParam) == STN_CLICKED || HIWORD(wParam) == STN_DBLCLK)) {
        if (::IsWindowEnabled(edit))
          ::SendMessageW(::GetParent(edit), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(edit), kRightButtonClicked),
                         reinterpret_cast<LPARAM>(edit));
        return 0;
      }
      break;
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
  // The edit clips its button, so that drawing its text never paints over it.
  const HWND edit =
      ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | ES_AUTOHSCROLL | extraStyle, 0,
                        0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (edit == nullptr) return nullptr;
  auto* state = new TButtonedEdit{images, image};
  // A static control never takes the focus; SS_NOTIFY reports its clicks.
  state->Button =
      ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, 0, 0, 0,
                        edit, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
  ::SetWindowSubclass(edit, &EditProc, kSubclassId, reinterpret_cast<DWORD_PTR>(state));
  LayOut(edit, *state);
  return edit;
}

HWND RightButton(HWND edit) { return ::GetDlgItem(edit, kButtonId); }

void SetButtonImages(HWND edit, HIMAGELIST images) {
  ::SendMessageW(edit, kSetImages, 0, reinterpret_cast<LPARAM>(images));
}

}  // namespace ui::win32

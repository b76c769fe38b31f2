#pragma once
// A single-line edit with a picture button at its right end. The button is
// part of the edit's frame, beside the text: the edit draws it with its
// border, so that nothing the edit paints of its text can cover it, and it
// never takes the focus, so clicking it does not make the edit lose the
// focus. A click reaches the edit's parent as WM_COMMAND with the edit's id
// and kRightButtonClicked.

#include <string>

#include "ui/win32/Win32Api.h"

namespace ui::win32 {

// A notification code no edit sends of itself.
constexpr WORD kRightButtonClicked = 0x8001;
// Sent to the edit's parent when files are dropped onto the edit: wParam is
// the edit's id, lParam the first file's path (a wide text, valid during
// the call).
constexpr UINT kWmPathDropped = WM_APP + 50;
// Sent to the edit's parent when F4 or Alt+Down, the keys that open a combo
// box's list, is pressed in the edit: wParam is the edit's id, lParam the
// key (VK_F4 or VK_DOWN). A result other than 0 takes the key: the edit
// then sees nothing of it.
constexpr UINT kWmDropDownKey = WM_APP + 51;

// The edit's styles are WS_CHILD, WS_TABSTOP and ES_AUTOHSCROLL plus extra;
// images is not owned and must outlive the edit.
HWND CreateButtonedEdit(HWND parent, int id, DWORD extraStyle, HIMAGELIST images, int image);

// Where the button of an edit made by CreateButtonedEdit is, on the screen.
RECT RightButtonRect(HWND edit);

// Gives the button a tool tip in the tips control (a tool of the edit).
void SetButtonTip(HWND edit, HWND tips, const std::u16string& text);

// Gives the button another picture list (for a new screen density).
void SetButtonImages(HWND edit, HIMAGELIST images);

}  // namespace ui::win32

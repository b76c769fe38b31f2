#pragma once
// A single-line edit with a picture button at its right end. The button is
// drawn inside the edit and never takes the focus, so clicking it does not
// make the edit lose the focus. A click reaches the edit's parent as
// WM_COMMAND with the edit's id and kRightButtonClicked.

#include "ui/win32/Win32Api.h"

namespace ui::win32 {

// A notification code no edit sends of itself.
constexpr WORD kRightButtonClicked = 0x8001;

// The edit's styles are WS_CHILD, WS_TABSTOP and ES_AUTOHSCROLL plus extra;
// images is not owned and must outlive the edit.
HWND CreateButtonedEdit(HWND parent, int id, DWORD extraStyle, HIMAGELIST images, int image);

// The button inside an edit made by CreateButtonedEdit.
HWND RightButton(HWND edit);

// Gives the button another picture list (for a new screen density).
void SetButtonImages(HWND edit, HIMAGELIST images);

}  // namespace ui::win32

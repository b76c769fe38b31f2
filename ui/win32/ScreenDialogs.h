#pragma once
// What the window shows a person on a Windows screen: message boxes, the
// folder browser, the beep and the debug output.

#include <string>

#include "ui/win32/Win32Api.h"

namespace ui::win32 {

// A message box with one OK button, captioned with the application's title;
// an error box carries the error icon.
void ShowMessageBox(HWND owner, const std::u16string& title, const std::u16string& text, bool error);

// The system's folder browser, modal to the owner, opening at startFolder
// (when it exists), with the prompt as its title. The chosen folder's path,
// or an empty text when the user cancelled or picked a folder that has no
// path in the file system.
std::u16string BrowseForFolder(HWND owner, const std::u16string& prompt, const std::u16string& startFolder);

// The system's save-file dialog, modal to the owner, showing startFile's
// folder and name, for a log file (*.log, which it adds to a name without
// an extension). The chosen path, or an empty text when the user cancelled.
std::u16string BrowseForSaveFile(HWND owner, const std::u16string& title, const std::u16string& startFile);

// The system's default beep.
void DefaultBeep();

// The system's debug output, as a debugger or a viewer of it shows it.
void DebugOutput(const std::u16string& text);

}  // namespace ui::win32

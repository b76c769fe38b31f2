#include "ui/win32/ScreenDialogs.h"

#include <shobjidl.h>

namespace ui::win32 {

void ShowMessageBox(HWND owner, const std::u16string& title, const std::u16string& text, bool error) {
  ::MessageBoxW(owner, W(text), W(title), MB_OK | (error ? MB_ICONERROR : 0));
}

std::u16string BrowseForFolder(HWND owner, const std::u16string& prompt, const std::u16string& startFolder) {
  TComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.PutVoid())))
    return {};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  dialog->SetTitle(W(prompt));
  // SetFolder, not SetDefaultFolder: the browser opens at the starting
  // folder every time, not at the one it showed last.
  TComPtr<IShellItem> start;
  if (!startFolder.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(W(startFolder), nullptr, IID_IShellItem, start.PutVoid())))
    dialog->SetFolder(start.Get());
  if (FAILED(dialog->Show(owner))) return {};  // cancelled among others
  TComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Put()))) return {};
  wchar_t* path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return {};
  std::u16string result = U(path);
  ::CoTaskMemFree(path);
  return result;
}

void DefaultBeep() { ::MessageBeep(MB_OK); }

void DebugOutput(const std::u16string& text) { ::OutputDebugStringW(W(text)); }

}  // namespace ui::win32

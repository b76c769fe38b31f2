#include "ui/win32/ScreenDialogs.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>

namespace ui::win32 {

void ShowMessageBox(HWND owner, const std::u16string& title, const std::u16string& text, bool error) {
  ::MessageBoxW(owner, platform::Wide(text), platform::Wide(title), MB_OK | (error ? MB_ICONERROR : 0));
}

std::u16string BrowseForFolder(HWND owner, const std::u16string& prompt, const std::u16string& startFolder) {
  TComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.PutVoid())))
    return {};
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  dialog->SetTitle(platform::Wide(prompt));
  // SetFolder, not SetDefaultFolder: the browser opens at the starting
  // folder every time, not at the one it showed last.
  TComPtr<IShellItem> start;
  if (!startFolder.empty() && SUCCEEDED(::SHCreateItemFromParsingName(platform::Wide(startFolder), nullptr,
                                                                      IID_IShellItem, start.PutVoid())))
    dialog->SetFolder(start.Get());
  if (FAILED(dialog->Show(owner))) return {};  // cancelled among others
  TComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Put()))) return {};
  wchar_t* path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return {};
  std::u16string result = platform::FromWide(path);
  ::CoTaskMemFree(path);
  return result;
}

std::u16string BrowseForSaveFile(HWND owner, const std::u16string& title, const std::u16string& startFile) {
  // As long a path as the system allows, the long-path prefix and all.
  std::wstring file(32768, L'\0');
  std::copy_n(startFile.begin(), std::min(startFile.size(), file.size() - 1), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"Log files (*.log)\0*.log\0All files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = platform::Wide(title);
  dialog.lpstrDefExt = L"log";
  // No question about an existing file: the log is meant to be one.
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameW(&dialog)) return {};
  file.resize(std::wcslen(file.c_str()));
  return platform::FromWide(file.c_str());
}

void DefaultBeep() { ::MessageBeep(MB_OK); }

void DebugOutput(const std::u16string& text) { ::OutputDebugStringW(platform::Wide(text)); }

}  // namespace ui::win32

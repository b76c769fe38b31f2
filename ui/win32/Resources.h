#pragma once
// Resource ids shared by the resource script and the code; plain defines,
// since the resource compiler reads this file too.

#define TARNIVOX_MAIN_ICON 1
#define TARNIVOX_FOLDER_ICON 2

#ifdef __cplusplus
namespace ui::win32 {
constexpr int kMainIconId = TARNIVOX_MAIN_ICON;
constexpr int kFolderIconId = TARNIVOX_FOLDER_ICON;
}  // namespace ui::win32
#endif

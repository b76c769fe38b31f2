; The Windows installer: installs the program for every user of the machine
; into Program Files, with a Start-menu entry and an uninstaller that
; Settings > Apps lists; its last page offers to start the program. The
; uninstaller asks whether to keep the user's settings. /S installs and
; uninstalls without a question, starts nothing and keeps the settings;
; /RemoveSettings (with /S or without) has the uninstaller remove them.
;
; Built by scripts/windows-release.sh, which passes
;   VERSION  the project's four-part version (1.2.3.4)
;   PROGRAM  the path of TarnivoxBackup.exe
;   README   the read-me as the zip holds it (Windows line ends, the version in)
;   TASK     the example nightly task for the Task Scheduler
;   WIZARD   the picture of the welcome and finish pages (164 x 314 BMP)
;   OUTFILE  the installer to write

Unicode true
; A 64-bit installer for a 64-bit program: it writes the 64-bit Program
; Files and registry without redirection, and needs no 32-bit Windows layer.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Tarnivox Backup"
!define COMPANY "Velqor, Inc."
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarnivoxBackup"
; Where the program keeps each user's settings (ui/SettingsStore.cpp), under
; HKEY_CURRENT_USER.
!define VENDOR_KEY "Software\${COMPANY}"
!define SETTINGS_KEY "${VENDOR_KEY}\${PRODUCT}"
; The program's event source: Event Viewer finds each event ID's message in
; the program's own message table through EventMessageFile.
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velqor\${PRODUCT}"
; A repair or an update goes where the first install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow
; Without it the line under every page names the tool that made the installer.
BrandingText "${PRODUCT} ${VERSION}"
; Each page's own caption is a blank, which the window's title would end
; with: every page puts the whole title back.
!define SETUP_CAPTION "${PRODUCT} Setup"
!define UNINSTALL_CAPTION "${PRODUCT} Uninstall"
Caption "${SETUP_CAPTION}"
UninstallCaption "${UNINSTALL_CAPTION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"

; makensis works in this folder: the icon is found beside the script.
!define MUI_ICON "TarnivoxBackup.ico"
!define MUI_UNICON "TarnivoxBackup.ico"
; The program's own picture on the welcome and finish pages, not the tool's.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupCaption
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupCaption
!insertmacro MUI_PAGE_INSTFILES
; A silent install (/S) shows no page, so it starts nothing.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the read-me (the nightly task, the event IDs)"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_PAGE_CUSTOMFUNCTION_SHOW SetupCaption
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.UninstallCaption
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.UninstallCaption
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; Per machine: the Start-menu entry goes to every user's menu.
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function SetupCaption
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${SETUP_CAPTION}"
FunctionEnd

Function un.UninstallCaption
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${UNINSTALL_CAPTION}"
FunctionEnd

; The installer runs elevated, and a program it started would too, writing
; its copies and folders as the administrators' and, when another account
; gave the administrator's password, keeping its settings in that account's
; key. Explorer, asked to open the program, starts it as the logged-on user
; that the shell runs as.
Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\TarnivoxBackup.exe"'
FunctionEnd

; 1 when the uninstaller removes the settings of the user who runs it.
Var RemoveSettings

Function un.onInit
  SetShellVarContext all
  SetRegView 64
  ; /RemoveSettings answers the question beforehand, so that a silent
  ; uninstall can remove the settings too.
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/RemoveSettings" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings 1
  ${EndIf}
FunctionEnd

Section "Tarnivox Backup"
  SetOutPath "$INSTDIR"
  File "/oname=TarnivoxBackup.exe" "${PROGRAM}"
  File "/oname=README.txt" "${README}"
  File "/oname=TarnivoxBackup-task.xml" "${TASK}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\TarnivoxBackup.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT} Read-me.lnk" "$INSTDIR\README.txt"

  WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\TarnivoxBackup.exe"
  ; Error, warning and information.
  WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TarnivoxBackup.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Settings > Apps shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  ; Kept unless the user says otherwise: a reinstall or an update then finds
  ; the folders as they were; a silent uninstall (/S) keeps them.
  ${If} $RemoveSettings != 1
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON1 \
      "Keep your ${PRODUCT} settings?$\r$\n$\r$\nYes keeps the folders and choices of the window for a later installation. No removes them from the registry." \
      /SD IDYES IDYES +2
    StrCpy $RemoveSettings 1
  ${EndIf}
  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    ; The vendor's key only when nothing else is in it.
    DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${VENDOR_KEY}"
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT} Read-me.lnk"
  Delete "$INSTDIR\TarnivoxBackup.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\TarnivoxBackup-task.xml"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Velqor"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
  ; Other users' settings (their HKEY_CURRENT_USER) are theirs and stay.
SectionEnd

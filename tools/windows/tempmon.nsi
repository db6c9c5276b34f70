; The Windows installer of tempmon: the three programs and the README's Windows section into
; "Program Files\tempmon", a Start menu entry for the window program, and an uninstaller listed under
; "Apps & features". Made by tools/windows/make-zip.sh with Debian's makensis:
;   makensis -DVERSION=<version> -DSTAGE=<folder with the files> -DOUTFILE=<installer.exe> tempmon.nsi
; Silent use: tempmon-<version>-windows-x64-setup.exe /S [/D=C:\folder]; Uninstall.exe /S.
; A 64-bit installer for 64-bit programs (and the 64-bit Wine of the tests runs it).
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

Name "tempmon ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\tempmon"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tempmon"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ; 64-bit programs: the 64-bit registry view and Program Files.
    SetRegView 64
FunctionEnd

Section "tempmon"
    SetOutPath "$INSTDIR"
    File "${STAGE}\tempmon.exe"
    File "${STAGE}\tempmon-cli.exe"
    File "${STAGE}\dravlink.dll"
    File "${STAGE}\README-Windows.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\tempmon.lnk" "$INSTDIR\tempmon.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "tempmon ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; The user's history and settings (%LOCALAPPDATA%\tempmon, %APPDATA%\tempmon) stay: they are the user's.
Section "Uninstall"
    Delete "$INSTDIR\tempmon.exe"
    Delete "$INSTDIR\tempmon-cli.exe"
    Delete "$INSTDIR\dravlink.dll"
    Delete "$INSTDIR\README-Windows.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    SetShellVarContext all
    Delete "$SMPROGRAMS\tempmon.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

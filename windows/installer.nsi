; The Windows installer of Trasa: the program, its data file and the licences into Program Files,
; a Start-menu shortcut that starts the game in its own folder, and an uninstaller registered
; with Windows that removes every file the installer put there.
; makensis -DPROGRAM=trasa.exe -DFOLDER=<the build> -DICON=icon.ico -DVERSION=1.0
;          -DDATA=elementy.dat
;          -DOUTPUT=trasa-setup.exe installer.nsi
; A 64-bit installer for the 64-bit program: it also runs where Windows (or Wine) has no 32-bit
; part.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "Trasa"
; The line under the pages names the game, not the tool that made the installer.
BrandingText "Trasa ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\Trasa"
RequestExecutionLevel admin
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trasa"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${FOLDER}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

Section "Trasa"
    SetShellVarContext all
    SetRegView 64
    SetOutPath "$INSTDIR"
    File "${PROGRAM}"
    File "${FOLDER}\${DATA}"
    File "${FOLDER}\LICENSE.txt"
    File "${FOLDER}\COPYRIGHT.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The shortcut starts the game in $INSTDIR, where it finds its data file.
    CreateShortCut "$SMPROGRAMS\Trasa.lnk" "$INSTDIR\trasa.exe" "" "$INSTDIR\trasa.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Trasa"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trasa.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    Delete "$SMPROGRAMS\Trasa.lnk"
    Delete "$INSTDIR\trasa.exe"
    Delete "$INSTDIR\${DATA}"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\COPYRIGHT.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

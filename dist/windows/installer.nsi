; The Windows installer, for the user who runs it (no administrator rights asked for):
;   the game into the user's programs folder (%LOCALAPPDATA%\Programs\Zelvrand);
;   a Start-menu shortcut that starts it in the user's data folder (%APPDATA%\Zelvrand), where
;   the best level is kept, so that it survives updates and uninstalling; a Lank.dat of "0" is
;   put there only when there is none yet;
;   an uninstaller, with its entry in the user's list of installed apps; it removes what was
;   installed and leaves the data folder.
; /S installs and uninstalls silently. Built by scripts/windows.sh:
;   makensis -DSTAGE=FOLDER -DOUTFILE=FILE -DVERSION=MAJOR.MINOR -DICON=FILE installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times in the installer: two builds of the same files give the same bytes.
SetDateSave off
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Zelvrand"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvrand"
!define DATA "$APPDATA\Zelvrand"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Zelvrand"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}.0.0"
VIAddVersionKey "FileDescription" "Zelvrand setup"
VIAddVersionKey "CompanyName" "The Zelvrand developers"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 the Zelvrand developers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Zelvrand"
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The files of the game, as the zip has them. The uninstaller removes these names only.
!macro GameFiles VERB
  ${VERB} "zelvrand.exe"
  ${VERB} "ZelvrandSans.ttf"
  ${VERB} "ZelvrandGothic.ttf"
  ${VERB} "FONTS-LICENSE.txt"
  ${VERB} "README.txt"
  ${VERB} "LICENSE.txt"
!macroend
!macro InstallFile NAME
  File "${STAGE}\${NAME}"
!macroend
!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

Section "Zelvrand"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro GameFiles "!insertmacro InstallFile"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The best level lives in the data folder; the first start finds a best level of 0 there
  ; instead of telling that there is none. One already there is never replaced.
  CreateDirectory "${DATA}"
  IfFileExists "${DATA}\Lank.dat" +4
    FileOpen $0 "${DATA}\Lank.dat" w
    FileWrite $0 "0$\r$\n"
    FileClose $0

  ; The shortcut's working folder is the folder current when it is made.
  SetOutPath "${DATA}"
  CreateShortCut "$SMPROGRAMS\Zelvrand.lnk" "$INSTDIR\zelvrand.exe" "" "$INSTDIR\zelvrand.exe" 0 \
    SW_SHOWNORMAL "" "Dodge the bullets for as long as you can"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Zelvrand developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\zelvrand.exe$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\Uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\Uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Started from the last page as the shortcut starts it: in the data folder.
Function StartGame
  SetOutPath "${DATA}"
  Exec "$\"$INSTDIR\zelvrand.exe$\""
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Zelvrand.lnk"
  !insertmacro GameFiles "!insertmacro RemoveFile"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only an empty folder goes: anything the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The Windows installer of Zorvik VPN: per machine, under Program Files.
;   makensis /DVERSION=1.0.20.21 /DSTAGE=<installed folder> /DFILELIST=<files.nsh>
;            /DOUTFILE=<installer.exe> packaging/windows/zorvik_vpn.nsi
; STAGE is what `cmake --install` laid out (see layout.txt); FILELIST is the
; uninstaller's list of it, written by nsis-file-list.cmake from the same
; folder, so that the uninstaller removes exactly what was installed.
Unicode true
; 64-bit like the client: no WOW64 redirection of the folder or the registry.
Target amd64-unicode
ManifestDPIAware true

!ifndef VERSION | STAGE | FILELIST | OUTFILE
  !error "VERSION, STAGE, FILELIST and OUTFILE must be given with /D"
!endif

!define PRODUCT "Zorvik VPN"
!define EXE "zorvik_vpn.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PRODUCT_KEY "Software\Zorvik\${PRODUCT}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "Zorvik"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Zorvik"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Farsi"
!insertmacro MUI_LANGUAGE "English"

; The client's own recovery, run once: a running client of this user quits
; as closing its window does (its connection taken down, its session
; released), then a tunnel a killed run left behind is ended and the user's
; own system proxy given back. A client that does not quit is ended by force
; and the recovery runs again for what it leaves.
!macro RECOVER
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    DetailPrint "Ending the running client and restoring the system proxy"
    ExecWait '"$INSTDIR\${EXE}" --no-elevate --recover' $0
    ${If} $0 != 0
      nsExec::Exec 'taskkill /F /IM ${EXE}'
      Pop $1
      ExecWait '"$INSTDIR\${EXE}" --no-elevate --recover' $0
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Install"
  SetShellVarContext all
  ; An earlier version in this folder: its client ends before its files go.
  !insertmacro RECOVER
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  WriteRegStr HKLM "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zorvik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro RECOVER
  ; Exactly the installed files, then the folders they leave empty: nothing
  ; else in a folder the user chose is touched.
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Zorvik"
SectionEnd

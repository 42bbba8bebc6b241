; Velmora's installer. scripts/build-windows.sh runs it with makensis, defining
;   DIST         the folder to install (dist/)
;   DESINSTALAR  the uninstaller's list of those files
;   SAIDA        the installer to write
; It installs into Program Files\Velmora, with a Start-menu shortcut and an uninstaller. The uninstaller removes
; exactly the files it installed: Tarvisk.ini, which the operator edits, and the operator's data folder
; (%APPDATA%\Velmora, the run's record) stay.
; A 64-bit installer, as the program is: Wine without its 32-bit part runs it too.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include x64.nsh

!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"

Name "Velmora"
OutFile "${SAIDA}"
InstallDir "$PROGRAMFILES64\Velmora"
InstallDirRegKey HKLM "${CHAVE_DESINSTALAR}" "InstallLocation"

!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "O Velmora precisa do Windows de 64 bits." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Section "Velmora"
  SetOutPath "$INSTDIR"
  File /r /x Tarvisk.ini "${DIST}\*"
  ; A configuration already there is the store's own: never replaced.
  SetOverwrite off
  File "${DIST}\Tarvisk.ini"
  SetOverwrite on

  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe"

  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayName" "Velmora"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKLM "${CHAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CHAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Velmora.lnk"
!include "${DESINSTALAR}"
  Delete "$INSTDIR\Desinstalar.exe"
  ; Only when empty: a Tarvisk.ini left there keeps the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CHAVE_DESINSTALAR}"
SectionEnd

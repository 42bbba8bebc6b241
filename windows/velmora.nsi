; Velmora's installer. scripts/build-windows.sh runs it with makensis, defining
;   DIST         the folder to install (dist/)
;   DESINSTALAR  the uninstaller's list of those files
;   SAIDA        the installer to write
;   VERSAO       the project's version (x.y.z, project() in CMakeLists.txt), COMMIT the build's commit
;   ICONE        velmora.ico; PAINEL the side panel of the first and last pages (BMP)
; It installs into Program Files\Velmora, with Start-menu shortcuts and an uninstaller. Tarvisk.ini gets rights of
; its own: it holds the database's password. The uninstaller removes exactly the files it installed: Tarvisk.ini,
; which the store filled in, and the operator's data folder (%APPDATA%\Velmora, the runs' record) stay, and its
; last page says so.
;
; Options of the command line, also with /S (no pages):
;   /OPERADORES=<grupo>  the Windows user or group that uses Velmora: it reads and writes Tarvisk.ini, and no other
;                        account but the administrators and the system does; by default the one a former
;                        installation gave, else the installing account
; Exit code 0, or 2 when Tarvisk.ini could not be given those rights (it is then closed to all but the
; administrators and the system) or the installation was cancelled.
; A 64-bit installer, as the program is: Wine without its 32-bit part runs it too.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh
!include nsDialogs.nsh
!include WinMessages.nsh
!include x64.nsh

!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define EDITORA "Velmora"
!define TITULO "Instalação do Velmora ${VERSAO}"
!define TITULO_DESINSTALAR "Desinstalação do Velmora ${VERSAO}"

Name "Velmora"
Caption "${TITULO}"
UninstallCaption "${TITULO_DESINSTALAR}"
BrandingText "Velmora ${VERSAO}"
OutFile "${SAIDA}"
InstallDir "$PROGRAMFILES64\Velmora"
InstallDirRegKey HKLM "${CHAVE_DESINSTALAR}" "InstallLocation"

Var Operadores ; who reads and writes Tarvisk.ini
Var CampoOperadores

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PAINEL}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PAINEL}"
!define MUI_ABORTWARNING

; Each page names itself in the window's title too, as the taskbar shows it.
!macro TITULO_DA_PAGINA FUNCAO TEXTO
  Function ${FUNCAO}
    SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${TEXTO}"
  FunctionEnd
!macroend
!insertmacro TITULO_DA_PAGINA TituloBoasVindas "${TITULO}: boas-vindas"
!insertmacro TITULO_DA_PAGINA TituloPasta "${TITULO}: pasta"
!insertmacro TITULO_DA_PAGINA TituloInstalando "${TITULO}: instalando"
!insertmacro TITULO_DA_PAGINA TituloConcluida "${TITULO}: concluída"
!insertmacro TITULO_DA_PAGINA un.TituloConfirmar "${TITULO_DESINSTALAR}: confirmar"
!insertmacro TITULO_DA_PAGINA un.TituloConcluida "${TITULO_DESINSTALAR}: concluída"

!define MUI_WELCOMEPAGE_TITLE "Velmora ${VERSAO}"
!define MUI_WELCOMEPAGE_TEXT "O Velmora transforma o estoque da farmácia em notas fiscais de saída (NF-e, modelo 55) \
  no banco de dados Firebird da loja.$\r$\n$\r$\nEsta instalação põe o programa em uma pasta do computador e \
  pergunta quem vai usá-lo: só essa conta e os administradores poderão ler o Tarvisk.ini, que guarda a senha do \
  banco de dados.$\r$\n$\r$\nClique em Próximo para continuar."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TituloBoasVindas
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TituloPasta
!insertmacro MUI_PAGE_DIRECTORY
Page custom PaginaOperadores SairDosOperadores
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TituloInstalando
!insertmacro MUI_PAGE_INSTFILES
; No "run the program" box: the installer runs elevated, as the administrator, and the sample Tarvisk.ini cannot
; connect yet. The operator starts Velmora from the Start menu, as the operator.
!define MUI_FINISHPAGE_TITLE "O Velmora foi instalado"
!define MUI_FINISHPAGE_TEXT "O Velmora está em $INSTDIR.$\r$\n$\r$\nAntes de abri-lo, preencha o Tarvisk.ini dessa \
  pasta com o servidor, o caminho do banco de dados, o usuário e a senha do Velmora no banco. Só os \
  administradores e $Operadores podem lê-lo e alterá-lo.$\r$\n$\r$\nDepois abra o Velmora pelo menu Iniciar, na \
  conta de quem vai usá-lo."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW TituloConcluida
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.TituloConfirmar
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "O Velmora foi desinstalado"
!define MUI_FINISHPAGE_TEXT "Ficaram neste computador, de propósito:$\r$\n$\r$\n$INSTDIR\Tarvisk.ini, a \
  configuração da loja, com a senha do banco de dados: uma nova instalação a usa como está. Se o Velmora não vai \
  voltar, apague-o.$\r$\n$\r$\nA pasta Velmora nos dados de cada conta que usou o programa (%APPDATA%\Velmora, em \
  C:\Users\<conta>\AppData\Roaming): o registro das gerações de notas e o seu histórico, que dizem o que foi feito \
  em cada banco de dados e deixam continuar uma geração interrompida."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.TituloConcluida
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSAO}.0"
VIFileVersion "${VERSAO}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "Velmora"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSAO}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalação do Velmora"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "CompanyName" "${EDITORA}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "${EDITORA}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "OriginalFilename" "Velmora-instalar.exe"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "Commit" "${COMMIT}"

; /OPERADORES=<grupo> of the command line into $Operadores (empty without it), as a person types it
; (/OPERADORES="LOJA\Operadores do caixa") or as a program quotes a whole argument ("/OPERADORES=LOJA\Caixas").
Function LerOperadores
  StrCpy $Operadores ""
  ${GetParameters} $R0
  StrLen $R1 $R0
  StrCpy $R2 0
  ${DoWhile} $R2 < $R1
    StrCpy $R3 $R0 12 $R2
    ${If} $R3 == "/OPERADORES=" ; any case, as NSIS compares
      IntOp $R4 $R2 + 12
      StrCpy $R5 " " ; what ends the value
      StrCpy $R3 $R0 1 $R4
      ${If} $R3 == '"'
        StrCpy $R5 '"'
        IntOp $R4 $R4 + 1
      ${ElseIf} $R2 > 0
        IntOp $R3 $R2 - 1
        StrCpy $R3 $R0 1 $R3
        ${If} $R3 == '"'
          StrCpy $R5 '"'
        ${EndIf}
      ${EndIf}
      StrCpy $R6 $R4
      ${Do}
        StrCpy $R3 $R0 1 $R6
        ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $R3 == $R5 ${|} ${ExitDo} ${|}
        IntOp $R6 $R6 + 1
      ${Loop}
      IntOp $R6 $R6 - $R4
      StrCpy $Operadores $R0 $R6 $R4
      Return
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "O Velmora precisa do Windows de 64 bits." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  Call LerOperadores
  ; A reinstallation (an update) keeps the operators a former one gave the file.
  ${If} $Operadores == ""
    ReadRegStr $Operadores HKLM "${CHAVE_DESINSTALAR}" "Operadores"
  ${EndIf}
  ${If} $Operadores == ""
    ; The installing account, as Windows names it (the machine's or the domain's name before it).
    ReadEnvStr $1 USERDOMAIN
    ReadEnvStr $2 USERNAME
    StrCpy $Operadores "$1\$2"
    ${If} $1 == ""
      StrCpy $Operadores $2
    ${EndIf}
  ${EndIf}
FunctionEnd

Function PaginaOperadores
  !insertmacro MUI_HEADER_TEXT "Quem usa o Velmora" "O Tarvisk.ini guarda a senha do banco de dados da loja."
  SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:${TITULO}: operadores"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "A conta ou o grupo do Windows que usa o Velmora nesta loja: só ele e os \
    administradores poderão ler e alterar o Tarvisk.ini. As demais contas deste computador não o lerão."
  Pop $0
  ${NSD_CreateText} 0 40u 100% 13u "$Operadores"
  Pop $CampoOperadores
  ${NSD_CreateLabel} 0 60u 100% 48u "Por exemplo LOJA\Caixas, ou Operadores para um grupo deste computador. Por \
    padrão, o da instalação anterior ou a conta que está instalando.$\r$\n$\r$\nSem as páginas: Velmora-instalar.exe /S /OPERADORES=<grupo>"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function SairDosOperadores
  ${NSD_GetText} $CampoOperadores $Operadores
  ${If} $Operadores == ""
    MessageBox MB_ICONEXCLAMATION "Informe a conta ou o grupo do Windows que usa o Velmora."
    Abort
  ${EndIf}
  ; icacls takes the name between quotes.
  ClearErrors
  ${WordFind} $Operadores '"' "E#" $0
  ${IfNot} ${Errors}
    MessageBox MB_ICONEXCLAMATION 'O nome de uma conta ou de um grupo não leva aspas (").'
    Abort
  ${EndIf}
FunctionEnd

; icacls, by its full path: the access rights of Tarvisk.ini made anew (what a former installation gave goes),
; then those of its own alone: full control to the administrators and the system (by their SIDs, the same in
; every language of Windows), read and write to $Operadores, nothing inherited (the "Users: read" of Program
; Files). Should a step fail, the file is closed to all but the administrators and the system, and the exit code
; says so.
Function DireitosDoTarvisk
  StrCpy $R0 '"$SYSDIR\icacls.exe" "$INSTDIR\Tarvisk.ini"'
  nsExec::ExecToLog '$R0 /reset'
  Pop $0
  ${If} $0 == 0
    nsExec::ExecToLog '$R0 /inheritance:r /grant:r *S-1-5-32-544:(F) *S-1-5-18:(F) "$Operadores:(R,W)"'
    Pop $0
  ${EndIf}
  ${If} $0 != 0
    nsExec::ExecToLog '$R0 /inheritance:r /grant:r *S-1-5-32-544:(F) *S-1-5-18:(F)'
    Pop $1
    SetErrorLevel 2
    MessageBox MB_ICONSTOP "O Velmora foi instalado, mas não foi possível dar a $Operadores o acesso ao \
      Tarvisk.ini (icacls terminou com $0). Só os administradores podem lê-lo agora. Confira o nome da conta ou do \
      grupo e instale de novo." /SD IDOK
  ${Else}
    WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "Operadores" $Operadores
  ${EndIf}
FunctionEnd

Section "Velmora"
  SetOutPath "$INSTDIR"
  File /r /x Tarvisk.ini "${DIST}\*"
  ; A configuration already there is the store's own: never replaced.
  SetOverwrite off
  File "${DIST}\Tarvisk.ini"
  SetOverwrite on
  Call DireitosDoTarvisk

  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe"
!if /FileExists "${DIST}\manual-do-operador.html"
  CreateShortcut "$SMPROGRAMS\Manual do operador do Velmora.lnk" "$INSTDIR\manual-do-operador.html"
!endif

  ; The size the system's list of programs shows, in KB, of everything installed.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayName" "Velmora"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "Publisher" "${EDITORA}"
  WriteRegStr HKLM "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
  WriteRegDWORD HKLM "${CHAVE_DESINSTALAR}" "EstimatedSize" $0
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
  Delete "$SMPROGRAMS\Manual do operador do Velmora.lnk"
!include "${DESINSTALAR}"
  Delete "$INSTDIR\Desinstalar.exe"
  ; Only when empty: a Tarvisk.ini left there keeps the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CHAVE_DESINSTALAR}"
SectionEnd

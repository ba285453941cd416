; Per-user installer of the Tavrix launcher. It needs no administrator rights, so the
; launcher's updater can later rewrite the folder it is installed in.
;   makensis -DVERSION=2.4.1 -DDIST=<cmake --install folder> -DOUTFILE=<installer.exe> tavrix.nsi
; Silent install: /S, with /DESKTOP=0 or /DESKTOP=1 to set the desktop shortcut (default: made).

!ifndef VERSION | DIST | OUTFILE
    !error "define VERSION (major.minor.patch), DIST (the cmake --install folder) and OUTFILE"
!endif

!define PRODUCT "Tavrix"
!define PUBLISHER "The Tavrix developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define /date YEAR "%Y"

; The programs are 64-bit, and so is the installer: Windows itself refuses it on a 32-bit system.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) ${YEAR} ${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define MUI_ICON "${__FILEDIR__}\..\..\launcher\resources\images\mainIcon.ico"
!define MUI_UNICON "${MUI_ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!tempfile SIDE_BITMAP
!system `"${__FILEDIR__}/side-bitmap.sh" "${SIDE_BITMAP}"` = 0
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
; The uninstaller opens in the language the player chose here.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartLauncher

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!include /CHARSET=UTF8 "${__FILEDIR__}\strings.nsh"
; What the first dialog needs comes first in the solid archive, so it opens without unpacking the rest.
!insertmacro MUI_RESERVEFILE_LANGDLL
ReserveFile /plugin nsDialogs.dll

; The file commands of exactly what the dist folder holds, and its uninstall list.
!tempfile INSTALL_LIST
!tempfile UNINSTALL_LIST
!tempfile LAUNCHER_FILES
!system `"${__FILEDIR__}/nsis-file-lists.sh" "${DIST}" "${INSTALL_LIST}" "${UNINSTALL_LIST}" "${LAUNCHER_FILES}"` = 0

; Windows refuses to open a running program for writing: files in use would be left half
; replaced or not removed, so the player closes the program first. $0: its file name.
!macro DEFINE_WAIT_FOR_CLOSED PREFIX
    Function ${PREFIX}WaitForClosed
        ${IfNot} ${FileExists} "$INSTDIR\$0"
            Return
        ${EndIf}
        retry:
        ClearErrors
        FileOpen $1 "$INSTDIR\$0" a
        ${If} ${Errors}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
            Abort
        ${EndIf}
        FileClose $1
    FunctionEnd
    Function ${PREFIX}WaitForPrograms
        StrCpy $0 "Tavrix.exe"
        Call ${PREFIX}WaitForClosed
        StrCpy $0 "Updater.exe"
        Call ${PREFIX}WaitForClosed
    FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_CLOSED ""
!insertmacro DEFINE_WAIT_FOR_CLOSED "un."

; launcherFiles.txt lists the launcher's files, one path relative to the install folder per line;
; the installer writes it and the updater adds what an update installs. A line that could reach
; outside the folder (a "..", a ":", a leading "\") or name several files (a wildcard) is skipped.
!macro DEFINE_LISTED_FILES PREFIX
    ; $R0: a line without its line end; $R1 becomes "ok" for a path that may be used.
    Function ${PREFIX}CheckListedPath
        StrCpy $R1 ""
        StrCpy $R2 $R0 1
        ${If} $R2 == ""
        ${OrIf} $R2 == "\"
        ${OrIf} $R2 == "/"
            Return
        ${EndIf}
        StrLen $R3 $R0
        ${For} $R4 0 $R3
            StrCpy $R2 $R0 1 $R4
            ${If} $R2 == ":"
            ${OrIf} $R2 == "*"
            ${OrIf} $R2 == "?"
                Return
            ${EndIf}
            StrCpy $R2 $R0 2 $R4
            ${If} $R2 == ".."
                Return
            ${EndIf}
        ${Next}
        StrCpy $R1 "ok"
    FunctionEnd
    ; Calls the function whose address is $R9 with $R0 set to each usable line of the list;
    ; $R8 becomes "missing" when there is no list.
    Function ${PREFIX}ForEachListedFile
        StrCpy $R8 ""
        ClearErrors
        FileOpen $R7 "$INSTDIR\launcherFiles.txt" r
        ${If} ${Errors}
            StrCpy $R8 "missing"
            Return
        ${EndIf}
        ${Do}
            ClearErrors
            FileRead $R7 $R0
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            ${Do}
                StrCpy $R2 $R0 1 -1
                ${If} $R2 != "$\r"
                ${AndIf} $R2 != "$\n"
                    ${Break}
                ${EndIf}
                StrCpy $R0 $R0 -1
            ${Loop}
            Call ${PREFIX}CheckListedPath
            ${If} $R1 == "ok"
                Call $R9
            ${EndIf}
        ${Loop}
        FileClose $R7
    FunctionEnd
    Function ${PREFIX}DeleteListedFile
        Delete "$INSTDIR\$R0"
    FunctionEnd
    ; Every parent folder of $R0, deepest first; RMDir without /r leaves one that holds anything.
    Function ${PREFIX}RemoveParentFolders
        StrLen $R3 $R0
        ${Do}
            IntOp $R3 $R3 - 1
            ${If} $R3 <= 0
                ${Break}
            ${EndIf}
            StrCpy $R2 $R0 1 $R3
            ${If} $R2 == "\"
            ${OrIf} $R2 == "/"
                StrCpy $R0 $R0 $R3
                RMDir "$INSTDIR\$R0"
            ${EndIf}
        ${Loop}
    FunctionEnd
    ; The listed files, then the folders they leave empty.
    Function ${PREFIX}RemoveListedFiles
        GetFunctionAddress $R9 ${PREFIX}DeleteListedFile
        Call ${PREFIX}ForEachListedFile
        GetFunctionAddress $R9 ${PREFIX}RemoveParentFolders
        Call ${PREFIX}ForEachListedFile
    FunctionEnd
!macroend
!insertmacro DEFINE_LISTED_FILES ""
!insertmacro DEFINE_LISTED_FILES "un."

Section "$(SectionLauncher)" SectionLauncher
    SectionIn RO
    Call WaitForPrograms
    ; Over an installed copy: its files go first, so that none the new version lacks stays unlisted.
    Call RemoveListedFiles
    !include "${INSTALL_LIST}"
    File "/oname=launcherFiles.txt" "${LAUNCHER_FILES}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ; The launcher finds its settings, log and updater in its working folder.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Tavrix.exe"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tavrix.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${SectionLauncher} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SectionDesktop)" SectionDesktop
    SetOutPath "$INSTDIR"
    CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Tavrix.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionLauncher} "$(SectionLauncherInfo)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "$(SectionDesktopInfo)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    SetShellVarContext current
    !insertmacro MUI_LANGDLL_DISPLAY
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/DESKTOP=" $0
    ${IfNot} ${Errors}
        ${If} $0 == "1"
            !insertmacro SelectSection ${SectionDesktop}
        ${ElseIf} $0 == "0"
            !insertmacro UnselectSection ${SectionDesktop}
        ${Else}
            MessageBox MB_ICONSTOP "$(BadDesktopSwitch)" /SD IDOK
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function StartLauncher
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\Tavrix.exe"'
FunctionEnd

Function un.onInit
    SetShellVarContext current
    !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

; Removes the launcher's files as launcherFiles.txt lists them (what this installer put in place
; when the list is gone), what the launcher and its updater write beside themselves, then only
; folders left empty: a game folder inside stays as the player left it.
Section "Uninstall"
    Call un.WaitForPrograms
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    Call un.RemoveListedFiles
    ${If} $R8 == "missing"
        !include "${UNINSTALL_LIST}"
    ${EndIf}
    Delete "$INSTDIR\settings.xml"
    Delete "$INSTDIR\LOG.txt"
    Delete "$INSTDIR\LOG.old.txt"
    Delete "$INSTDIR\news.png"
    Delete "$INSTDIR\user.key"
    Delete "$INSTDIR\portable"
    Delete "$INSTDIR\UpdaterLOG.txt"
    Delete "$INSTDIR\launcherFiles.txt"
    Delete "$INSTDIR\launcherUpdate.zip"
    Delete "$INSTDIR\launcherUpdate.txt"
    Delete "$INSTDIR\launcherUpdate.txt.sig"
    Delete "$INSTDIR\launcherUpdate.journal"
    Delete "$INSTDIR\launcherUpdate.lock"
    Delete "$INSTDIR\launcherUpdate.outcome"
    RMDir /r "$INSTDIR\launcherUpdate.staging"
    RMDir /r "$INSTDIR\launcherUpdate.backup"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

!delfile "${INSTALL_LIST}"
!delfile "${UNINSTALL_LIST}"
!delfile "${LAUNCHER_FILES}"
!delfile "${SIDE_BITMAP}"

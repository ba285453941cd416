#!/usr/bin/env bash
# Installs, starts and uninstalls the Windows installer under Wine, in a Wine prefix, HOME and
# XDG folders of its own (and an Xvfb of its own when DISPLAY is unset), and checks that the
# uninstaller leaves nothing but the game folders the player made.
#   scripts/test-windows-installer.sh INSTALLER
set -uo pipefail
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: $0 INSTALLER (the .exe that scripts/make-windows-installer.sh wrote)" >&2
    exit 2
fi
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
started=$(date +%s.%N)

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrix-installer-test.XXXXXX")
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
# Wine keeps its server socket under TMPDIR.
export TMPDIR=$work/tmp
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No Mono or Gecko prompts; no menu entries for the Linux desktop from the shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$TMPDIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

xvfbPid=
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    xvfbPid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
fi

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        failed=$((failed + 1))
    fi
}
timings=()
lap=$started
timed() {
    local now
    now=$(date +%s.%N)
    timings+=("$(awk -v a="$lap" -v b="$now" -v what="$1" 'BEGIN { printf "%-40s %6.1f s", what, b - a }')")
    lap=$now
}

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrix'
keyExists() { wine reg query "$key" >/dev/null 2>&1; }
keyAbsent() { ! keyExists; }
# The value of one entry of the uninstall key, as reg prints it.
keyValue() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 \{2,\}REG_[A-Z_]* \{2,\}//p"; }
exists() { [ -e "$1" ]; }
missing() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
equal() { [ "$1" = "$2" ]; }
matches() { [[ $1 =~ $2 ]]; }
greaterThan() { [ "${1:-0}" -gt "$2" ] 2>/dev/null; }
sameFile() { [ "$1" -ef "$2" ]; }
# wine starts the installer and returns its exit status; the uninstaller copies itself to TEMP
# and returns at once, so waitForWine waits for every program of the prefix to end.
waitForWine() { timeout 120 wineserver -w; }
install() { timeout 120 wine "$installer" /S "$@"; }
# A shortcut's working folder is the one UTF-16 text in it that ends in that folder's path.
linkStartsIn() {
    strings -n 8 -e l "$1" | FOLDER=$2 awk \
        '{ folder = ENVIRON["FOLDER"] } substr($0, length($0) - length(folder) + 1) == folder { found = 1 } END { exit !found }'
}
windowShown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
treeSums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }

timeout 120 wineboot -i >/dev/null 2>&1
timed "boot the Wine prefix"

mapfile -t folders < <(wine cmd /c 'echo %USERNAME%&echo %LOCALAPPDATA%&echo %APPDATA%&echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
user=${folders[0]}
programs=$(winepath -u "${folders[1]}\\Programs" 2>/dev/null)
programs=${programs%/}
instdir=$programs/Tavrix
startMenuLink=$(winepath -u "${folders[2]}\\Microsoft\\Windows\\Start Menu\\Programs\\Tavrix.lnk" 2>/dev/null)
desktopLink=$(winepath -u "${folders[3]}\\Desktop\\Tavrix.lnk" 2>/dev/null)
windowsInstdir="${folders[1]}\\Programs\\Tavrix"

# A switch it does not know installs nothing.
install /DESKTOP=yes
status=$?
check "/DESKTOP=yes is refused (exit status $status)" [ $status -ne 0 ]
check "the refused install leaves no folder" missing "$instdir"
check "the refused install leaves no uninstall key" keyAbsent
timed "refused install"

# Without the desktop shortcut; without a game folder the uninstaller removes the whole folder.
install /DESKTOP=0
status=$?
check "silent install without desktop shortcut (exit status $status)" [ $status -eq 0 ]
check "installed into drive_c/users/$user/AppData/Local/Programs/Tavrix" \
    sameFile "$instdir/Tavrix.exe" "$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Tavrix/Tavrix.exe"
check "Start-menu shortcut made" exists "$startMenuLink"
check "/DESKTOP=0 makes no desktop shortcut" missing "$desktopLink"
wine "$instdir/Uninstall.exe" /S
waitForWine
check "uninstall removes the whole folder when the player added nothing" missing "$instdir"
check "uninstall removes the Start-menu shortcut" missing "$startMenuLink"
check "uninstall removes the uninstall key" keyAbsent
timed "install and uninstall, no desktop link"

install /DESKTOP=1
status=$?
check "silent install with desktop shortcut (exit status $status)" [ $status -eq 0 ]
timed "install with desktop link"
for file in Tavrix.exe Updater.exe Uninstall.exe Qt5Core.dll Qt5Widgets.dll libssl-3-x64.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll licenses/Qt.txt; do
    check "installed $file" exists "$instdir/$file"
done
check "Start-menu shortcut made" exists "$startMenuLink"
check "desktop shortcut made" exists "$desktopLink"
check "Start-menu shortcut starts in the install folder" linkStartsIn "$startMenuLink" "$windowsInstdir"
check "uninstall key in HKCU" keyExists
version=$(keyValue DisplayVersion)
check "DisplayName is Tavrix" equal "$(keyValue DisplayName)" "Tavrix"
check "DisplayVersion \"$version\" is a version" matches "$version" '^[0-9]+\.[0-9]+\.[0-9]+$'
check "DisplayIcon is the installed Tavrix.exe" equal "$(keyValue DisplayIcon)" "$windowsInstdir\\Tavrix.exe"
check "InstallLocation is the install folder" equal "$(keyValue InstallLocation)" "$windowsInstdir"
check "UninstallString runs the installed uninstaller" equal "$(keyValue UninstallString)" "\"$windowsInstdir\\Uninstall.exe\""
check "NoModify is 1" equal "$(keyValue NoModify)" 0x1
check "NoRepair is 1" equal "$(keyValue NoRepair)" 0x1
check "EstimatedSize is set" greaterThan "$(( $(keyValue EstimatedSize) ))" 1000

# Started as the player starts it: from the Start-menu shortcut, against a dead local host.
wine start "$(winepath -w "$startMenuLink")" -d http://127.0.0.1:1 >/dev/null 2>&1
for _ in $(seq 600); do
    grep -q "^Init ## Version: " "$instdir/LOG.txt" 2>/dev/null &&
        windowShown "^Tavrix $version" && break
    sleep 0.1
done
timed "start the launcher until its window"
check "the launcher wrote LOG.txt in its folder" exists "$instdir/LOG.txt"
check "LOG.txt opens with the version line of Tavrix $version" \
    grep -q "^Init ## Version: Tavrix $version " "$instdir/LOG.txt"
check "the launcher's window is shown" windowShown "^Tavrix $version"

# While the launcher runs neither the installer nor the uninstaller may touch its folder.
install
status=$?
check "install over the running launcher is refused (exit status $status)" [ $status -ne 0 ]
# _?= runs the uninstaller in place, so its exit status is seen.
timeout 120 wine "$instdir/Uninstall.exe" /S "_?=$windowsInstdir"
status=$?
check "uninstall while the launcher runs is refused (exit status $status)" [ $status -ne 0 ]
check "the refused uninstall leaves the launcher" exists "$instdir/Tavrix.exe"
check "the refused uninstall leaves the key" keyExists
wineserver -k
waitForWine
timed "refused while running"

# The player's game inside and beside the launcher folder, with names the launcher uses too.
for game in "$instdir/Game" "$programs/Game"; do
    mkdir -p "$game/platforms" "$game/launcherUpdate.staging"
    echo "game" >"$game/nfsw.exe"
    echo "player's own" >"$game/settings.xml"
    echo "player's own" >"$game/LOG.txt"
    echo "player's own" >"$game/platforms/qwindows.dll"
    echo "player's own" >"$game/launcherUpdate.staging/Tavrix.exe"
    mkdir "$game/empty folder"
done
before=$( (cd "$programs" && find Tavrix/Game Game | LC_ALL=C sort; treeSums Tavrix/Game; treeSums Game) )
# What the launcher and its updater leave beside themselves.
touch "$instdir/news.png" "$instdir/launcherUpdate.zip"
mkdir -p "$instdir/launcherUpdate.staging/platforms"
touch "$instdir/launcherUpdate.staging/Tavrix.exe" "$instdir/launcherUpdate.staging/platforms/qwindows.dll"
check "the launcher wrote settings.xml" exists "$instdir/settings.xml"

wine "$instdir/Uninstall.exe" /S
waitForWine
timed "uninstall with game folders"
after=$( (cd "$programs" && find Tavrix/Game Game | LC_ALL=C sort; treeSums Tavrix/Game; treeSums Game) )
check "the game folders are untouched" equal "$after" "$before"
leftovers=$(cd "$programs" && find . -mindepth 1 ! -path ./Game ! -path './Game/*' \
    ! -path ./Tavrix ! -path ./Tavrix/Game ! -path './Tavrix/Game/*')
check "nothing else is left in the install folder${leftovers:+: $(tr '\n' ' ' <<<"$leftovers")}" equal "$leftovers" ""
check "uninstall removes the Start-menu shortcut" missing "$startMenuLink"
check "uninstall removes the desktop shortcut" missing "$desktopLink"
check "uninstall removes the uninstall key" keyAbsent

echo
echo "Times:"
printf '  %s\n' "${timings[@]}"
awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "  %-40s %6.1f s\n", "all", b - a }'
echo
if [ "$failed" -eq 0 ]; then
    echo "Windows installer test: PASS"
else
    echo "Windows installer test: FAIL"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

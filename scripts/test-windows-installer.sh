#!/usr/bin/env bash
# Installs, starts, self-updates and uninstalls the Windows installer under Wine, in a Wine
# prefix, HOME and XDG folders of its own (and an Xvfb of its own when DISPLAY is unset), and
# checks that the uninstaller leaves nothing but the game folders the player made. The update is
# signed with the demo key by the Linux build's signupdate and served by its reference server.
#   scripts/test-windows-installer.sh INSTALLER HOST_BUILD_DIR
set -uo pipefail
if [ $# -ne 2 ] || [ ! -f "$1" ] || [ ! -x "$2/tools/signupdate/signupdate" ] || [ ! -x "$2/tools/refserver/refserver" ]; then
    echo "usage: $0 INSTALLER (the .exe that scripts/make-windows-installer.sh wrote) HOST_BUILD_DIR (a Linux build with signupdate and refserver)" >&2
    exit 2
fi
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
hostBuild=$(cd "$2" && pwd)
demoKey=$(cd "$(dirname "$0")/.." && pwd)/tools/signupdate/demo-key/update-demo.key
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
serverPid=
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null && wait "$serverPid" 2>/dev/null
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
# launcherFiles.txt as the uninstaller reads it: "\" separators, CRLF, ASCII, sorted.
listLines() { tr -d '\r' <"$instdir/launcherFiles.txt"; }
listWellFormed() {
    ! LC_ALL=C grep -q -v $'^[ -~]*\r$' "$instdir/launcherFiles.txt" && listLines | LC_ALL=C sort -c 2>/dev/null &&
        ! listLines | grep -q /
}
listed() { listLines | grep -qxF "$1"; }
# Right after an install: the list names every file of the folder but the uninstaller and itself.
listIsInstalledFiles() {
    diff <(listLines) <(cd "$instdir" && find . -type f ! -path ./Uninstall.exe ! -path ./launcherFiles.txt -printf '%P\n' |
        tr / '\\' | LC_ALL=C sort) >&2
}
waitFor() { # SECONDS COMMAND...: true once COMMAND is
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}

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
check "launcherFiles.txt is CRLF, ASCII, sorted, with \\ separators" listWellFormed
check "launcherFiles.txt lists exactly the installed files" listIsInstalledFiles
# Installed over a copy whose list names a file the installer lacks (as after an update): the
# listed files go first, so none stays behind unlisted.
mkdir -p "$instdir/extras"
echo "added by an update" >"$instdir/extras/added.txt"
{ listLines; echo 'extras\added.txt'; } | LC_ALL=C sort | sed 's/$/\r/' >"$work/list" && mv "$work/list" "$instdir/launcherFiles.txt"
install /DESKTOP=0
status=$?
check "install over an installed copy (exit status $status)" [ $status -eq 0 ]
check "installing over a copy removes a file that only its list named" missing "$instdir/extras"
check "the new launcherFiles.txt lists exactly the installed files" listIsInstalledFiles
# Without its list the uninstaller removes what its installer put in place.
rm "$instdir/launcherFiles.txt"
wine "$instdir/Uninstall.exe" /S
waitForWine
check "uninstall without launcherFiles.txt removes the whole folder when the player added nothing" missing "$instdir"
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
check "launcherFiles.txt lists exactly the installed files" listIsInstalledFiles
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

# A self-update of the installed copy: the installed files with some bytes changed and a new file
# in a new folder, published for windows-x86_64 as a newer version and signed with the demo key.
# The per-user files never travel in an archive.
read -r installedVersion releaseType < <(strings -n 1 -e l "$instdir/Tavrix.exe" | grep -x -A1 ProductVersion | sed -n 2p)
IFS=. read -r major minor patch <<<"$installedVersion"
newVersion=$major.$minor.$((patch + 1))
host=$work/update-host
published=$host/files/launcher/windows-x86_64
newBuild=$work/new-build
mkdir -p "$published" "$newBuild/extras"
originalList=$(listLines)
while IFS= read -r file; do
    [ "$file" = portable ] && continue
    mkdir -p "$newBuild/$(dirname "${file//\\//}")"
    cp "$instdir/${file//\\//}" "$newBuild/${file//\\//}"
done <<<"$originalList"
printf 'UPDATED' | dd of="$newBuild/licenses/Qt.txt" bs=1 seek=10 conv=notrunc status=none
printf 'This file came with the update.\r\n' >"$newBuild/extras/update-marker.txt"
(cd "$newBuild" && zip -qr "$published/launcherUpdate.zip" .)
"$hostBuild/tools/signupdate/signupdate" sign "$demoKey" "$published/launcherUpdate.zip" windows-x86_64 "$newVersion" "$releaseType" >/dev/null
check "signupdate published the update for windows-x86_64 $newVersion $releaseType" exists "$published/launcherUpdate.txt.sig"
"$hostBuild/tools/refserver/refserver" --data "$host" >"$work/refserver-port.txt" 2>"$work/refserver-log.txt" &
serverPid=$!
waitFor 10 grep -q '^PORT ' "$work/refserver-port.txt"
url=http://127.0.0.1:$(awk '{print $2}' "$work/refserver-port.txt")
timed "make and publish the update"

rm -f "$instdir/LOG.txt"
(cd "$instdir" && timeout 180 wine "$instdir/Updater.exe" --update-url "$url/files/launcher/") >"$work/updater-output.txt" 2>&1
status=$?
check "the installed Updater.exe installs the update (exit status $status)" [ $status -eq 0 ]
[ $status -eq 0 ] || { cat "$work/updater-output.txt"; cat "$instdir/UpdaterLOG.txt"; } 2>/dev/null
for file in launcherUpdate.txt launcherUpdate.txt.sig launcherUpdate.zip; do
    check "the updater fetched windows-x86_64/$file" grep -qF "GET /files/launcher/windows-x86_64/$file -> 200" "$work/refserver-log.txt"
done
check "the update changed the bytes of licenses/Qt.txt" equal "$(sha256sum <"$instdir/licenses/Qt.txt")" "$(sha256sum <"$newBuild/licenses/Qt.txt")"
check "the update added extras/update-marker.txt" exists "$instdir/extras/update-marker.txt"
check "the uninstall entry's DisplayVersion is $newVersion" equal "$(keyValue DisplayVersion)" "$newVersion"
check "launcherFiles.txt lists the file the update added" listed 'extras\update-marker.txt'
check "launcherFiles.txt still lists every installed file" \
    equal "$(comm -23 <(echo "$originalList") <(listLines | LC_ALL=C sort))" ""
check "launcherFiles.txt after the update is CRLF, ASCII, sorted, with \\ separators" listWellFormed
check "the updater started the new launcher" waitFor 60 grep -q "^Init ## Version: " "$instdir/LOG.txt"
backupGone() { missing "$instdir/launcherUpdate.backup"; }
if waitFor 30 backupGone; then
    check "launcherUpdate.backup is gone once the new launcher has started" backupGone
else
    # At the latest the next start of the launcher removes it.
    wineserver -k
    waitForWine
    rm -f "$instdir/LOG.txt"
    wine start "$(winepath -w "$startMenuLink")" -d http://127.0.0.1:1 >/dev/null 2>&1
    waitFor 60 grep -q "^Init ## Version: " "$instdir/LOG.txt"
    check "launcherUpdate.backup is gone after the next start of the launcher" waitFor 30 backupGone
fi
wineserver -k
waitForWine
timed "self-update under Wine"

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
# Lines the uninstaller must not follow: out of its folder, absolute, from the drive's root, a wildcard.
printf '%s\r\n' '..\Game\nfsw.exe' "$windowsInstdir\\Game\\settings.xml" '\Game\LOG.txt' 'Game\*' 'Game\..\Game\nfsw.exe' \
    >>"$instdir/launcherFiles.txt"

wine "$instdir/Uninstall.exe" /S
waitForWine
timed "uninstall with game folders"
after=$( (cd "$programs" && find Tavrix/Game Game | LC_ALL=C sort; treeSums Tavrix/Game; treeSums Game) )
check "the game folders are untouched" equal "$after" "$before"
leftovers=$(cd "$programs" && find . -mindepth 1 ! -path ./Game ! -path './Game/*' \
    ! -path ./Tavrix ! -path ./Tavrix/Game ! -path './Tavrix/Game/*')
check "nothing else is left in the install folder${leftovers:+: $(tr '\n' ' ' <<<"$leftovers")}" equal "$leftovers" ""
check "uninstall removes the folder the update added" missing "$instdir/extras"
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

#!/bin/bash
# Writes the installer's file lists for a dist folder: INSTALL_NSH puts every file in place;
# LAUNCHER_FILES is the uninstall list the installer installs as launcherFiles.txt (each file's
# path with "\" separators, CRLF, ASCII, sorted), which the updater keeps current; UNINSTALL_NSH
# removes exactly the same files and then only the folders left empty, for a copy whose list is
# gone. So a game folder the player keeps inside the launcher folder survives the uninstaller.
set -euo pipefail
if [ $# -ne 4 ]; then
    echo "usage: $0 DISTDIR INSTALL_NSH UNINSTALL_NSH LAUNCHER_FILES" >&2
    exit 2
fi
dist=$(cd "$1" && pwd)
installList=$2
uninstallList=$3
launcherFiles=$4

# A text inside NSIS double quotes: $ and " must be escaped.
nsisText() {
    local text=${1//\$/\$\$}
    printf '%s' "${text//\"/\$\\\"}"
}

windowsPath() {
    nsisText "${1//\//\\}"
}

cd "$dist"
mapfile -d '' files < <(find . -type f -printf '%P\0' | LC_ALL=C sort -z)
mapfile -d '' folders < <(find . -mindepth 1 -type d -printf '%P\0' | LC_ALL=C sort -z)
if [ ! -f Tavrix.exe ] || [ ! -f Updater.exe ]; then
    echo "$dist does not hold the launcher (Tavrix.exe, Updater.exe)" >&2
    exit 1
fi
# The uninstaller skips a line it cannot trust, so such a file would stay behind after it.
untrusted=$(printf '%s\0' "${files[@]}" | LC_ALL=C grep -z -e '[^ -~]' -e '\.\.' -e ':' -e '[\\*?]' | tr '\0' ' ' || true)
if [ -n "$untrusted" ]; then
    echo "$dist: the uninstall list takes only ASCII names without \"..\", \":\", \"\\\", \"*\" or \"?\": $untrusted" >&2
    exit 1
fi

{
    for folder in "" "${folders[@]}"; do
        echo "SetOutPath \"\$INSTDIR${folder:+\\$(windowsPath "$folder")}\""
        find "./$folder" -mindepth 1 -maxdepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z |
            while IFS= read -r -d '' name; do
                echo "File \"$(nsisText "$dist/${folder:+$folder/}$name")\""
            done
    done
    echo "SetOutPath \"\$INSTDIR\""
} > "$installList"

{
    for file in "${files[@]}"; do
        echo "Delete \"\$INSTDIR\\$(windowsPath "$file")\""
    done
    # Deepest first; RMDir without /r leaves a folder that still holds anything.
    for ((index = ${#folders[@]} - 1; index >= 0; index--)); do
        echo "RMDir \"\$INSTDIR\\$(windowsPath "${folders[index]}")\""
    done
} > "$uninstallList"

printf '%s\n' "${files[@]//\//\\}" | LC_ALL=C sort | sed 's/$/\r/' > "$launcherFiles"

#!/usr/bin/env bash
# Shows the updater at work on loopback: the reference server publishes launcher updates in the
# folder of this platform, and the updater of a portable launcher folder refuses three of them,
# each time starting the old launcher again: one signed with a stranger's key, an older version
# signed with the demo key that a default build trusts (a rollback), and one whose statement names
# another platform; then it installs a newer version signed with the demo key and starts the new
# launcher. Runs under Xvfb and leaves screenshots in build/demo/update/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Tavrix Updater signupdate refserver

demo=$PWD/build/demo/update
signupdate=$PWD/build/tools/signupdate/signupdate
demoKey=$PWD/tools/signupdate/demo-key/update-demo.key
# What the build is: the update must match it.
setting() { sed -n "s/^constexpr const char \*$1 = \"\(.*\)\";$/\1/p" build/generated/buildsettings.h; }
version=$(setting version) platform=$(setting updatePlatform) release=$(setting releaseType)
IFS=. read -r major minor patch <<<"$version"
newer=$major.$minor.$((patch + 1))
if [ "$patch" -gt 0 ]; then older=$major.$minor.$((patch - 1)); else older=$major.$minor.0; [ "$minor" -gt 0 ] && older=$major.$((minor - 1)).0; fi
otherPlatform=windows-x86_64
[ "$platform" = windows-x86_64 ] && otherPlatform=linux-x86_64

rm -rf "$demo"
mkdir -p "$demo/launcher" "$demo/new" "$demo/server/files/launcher/$platform"
cp build/launcher/Tavrix build/updater/Updater "$demo/launcher/"
echo "the launcher before the update" > "$demo/launcher/release.txt"
# A portable launcher folder: the started launcher keeps its files in it.
touch "$demo/launcher/portable"
cp build/launcher/Tavrix build/updater/Updater "$demo/new/"
echo "the launcher after the update" > "$demo/new/release.txt"
published=$demo/server/files/launcher/$platform
archive=$published/launcherUpdate.zip
(cd "$demo/new" && zip -qr "$archive" .)

build/tools/refserver/refserver --data "$demo/server" > "$demo/refserver-port.txt" 2> "$demo/refserver-log.txt" &
server=$!
trap 'kill $server' EXIT
until grep -q '^PORT ' "$demo/refserver-port.txt"; do sleep 0.1; done
url=http://127.0.0.1:$(awk '{print $2}' "$demo/refserver-port.txt")
# A slow answer, so the download can be seen.
curl -s -X POST -d "{\"path\": \"/files/launcher/$platform/launcherUpdate.zip\", \"delayMs\": 1500}" "$url/control/rule" > /dev/null

run() { # name: runs the updater as the launcher would, with a screenshot while it works and one after
    xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
        cd "$1/launcher" && ./Updater --update-url "$2/files/launcher/" & updater=$!
        sleep 1; import -window root "$1/$3-downloading.png"
        sleep 1.5; import -window root "$1/$3-result.png"
        wait $updater || echo "$3: the updater ended with status $?"
        sleep 2; import -window root "$1/$3-launcher.png"
    ' run-update-demo "$demo" "$url" "$1" 2>> "$demo/updater-output.txt"
    echo "$1: release.txt says: $(cat "$demo/launcher/release.txt")"
    echo "$1: UpdaterLOG.txt ends with: $(tail -1 "$demo/launcher/UpdaterLOG.txt")"
}
# sign KEY PLATFORM VERSION: writes launcherUpdate.txt and launcherUpdate.txt.sig beside the archive.
sign() { "$signupdate" sign "$1" "$archive" "$2" "$3" "$release" > /dev/null; }

"$signupdate" keygen "$demo/stranger.key" > /dev/null
sign "$demo/stranger.key" "$platform" "$newer"
run forged
sign "$demoKey" "$platform" "$older"
run rollback
sign "$demoKey" "$otherPlatform" "$newer"
run other-platform
sign "$demoKey" "$platform" "$newer"
run signed
echo "Published in $published: $(cd "$published" && echo *)"
echo "Screenshots and the updater's output: $demo"

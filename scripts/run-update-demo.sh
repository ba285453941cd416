#!/usr/bin/env bash
# Shows the updater at work on loopback: the reference server publishes a launcher update, first
# signed with a stranger's key (refused: the old launcher starts), then with the demo key that a
# default build trusts (installed: the new launcher starts). Runs under Xvfb and leaves
# screenshots in build/demo/update/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Tavrix Updater signupdate refserver

demo=$PWD/build/demo/update
signupdate=$PWD/build/tools/signupdate/signupdate
rm -rf "$demo"
mkdir -p "$demo/launcher" "$demo/new" "$demo/server/files/launcher"
cp build/launcher/Tavrix build/updater/Updater "$demo/launcher/"
echo "the launcher before the update" > "$demo/launcher/release.txt"
# A portable launcher folder: the started launcher keeps its files in it.
touch "$demo/launcher/portable"
cp build/launcher/Tavrix build/updater/Updater "$demo/new/"
echo "the launcher after the update" > "$demo/new/release.txt"
archive=$demo/server/files/launcher/launcherUpdate.zip
(cd "$demo/new" && zip -qr "$archive" .)

build/tools/refserver/refserver --data "$demo/server" > "$demo/refserver-port.txt" 2> "$demo/refserver-log.txt" &
server=$!
trap 'kill $server' EXIT
until grep -q '^PORT ' "$demo/refserver-port.txt"; do sleep 0.1; done
url=http://127.0.0.1:$(awk '{print $2}' "$demo/refserver-port.txt")
# A slow answer, so the download can be seen.
curl -s -X POST -d '{"path": "/files/launcher/launcherUpdate.zip", "delayMs": 1500}' "$url/control/rule" > /dev/null

run() { # name: runs the updater as the launcher would, with a screenshot while it works and one after
    xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
        cd "$1/launcher" && ./Updater --archive-url "$2/files/launcher/launcherUpdate.zip" & updater=$!
        sleep 1; import -window root "$1/$3-downloading.png"
        sleep 1.5; import -window root "$1/$3-result.png"
        wait $updater || echo "$3: the updater ended with status $?"
        sleep 2; import -window root "$1/$3-launcher.png"
    ' run-update-demo "$demo" "$url" "$1" 2>> "$demo/updater-output.txt"
    echo "$1: release.txt says: $(cat "$demo/launcher/release.txt")"
}

"$signupdate" keygen "$demo/stranger.key" > /dev/null
"$signupdate" sign "$demo/stranger.key" "$archive" > /dev/null
run forged
"$signupdate" sign tools/signupdate/demo-key/update-demo.key "$archive" > /dev/null
run signed
echo "Screenshots and the updater's output: $demo"

#!/usr/bin/env bash
# The configure step refuses build settings that cannot work and a Release build that would
# trust the demo update key; the launcher of a build with that key says so in its first lines.
#   build-settings.sh SOURCE_DIR TAVRIX_BINARY
source "$(dirname "$0")/common.sh"
source=$1 launcher=$2
needDisplay
ownKey=$(printf '%064d' 7)
case=0

# configure OUTCOME(ok|fails) EXPECTED_TEXT CMAKE_ARGUMENTS...: a fresh folder each time, so no
# earlier cache hides a value. EXPECTED_TEXT is looked for in the output, or for "ok" in the
# generated header.
configure() {
    local outcome=$1 expected=$2 folder=$scratch/configure-$((case += 1))
    shift 2
    if cmake -S "$source" -B "$folder" -DBUILD_TESTING=OFF "$@" >"$folder.txt" 2>&1; then
        [ "$outcome" = ok ] || fail "configure with $* succeeded"
        grep -qF "$expected" "$folder/generated/buildsettings.h" || fail "configure with $*: buildsettings.h lacks $expected"
    else
        [ "$outcome" = fails ] || { cat "$folder.txt"; fail "configure with $* failed"; }
        grep -qF "$expected" "$folder.txt" || { cat "$folder.txt"; fail "configure with $* failed without naming $expected"; }
    fi
    rm -rf "$folder"
}

release=-DCMAKE_BUILD_TYPE=Release
configure fails "demo update key" $release
configure ok "demoUpdateKey = true;" $release -DTAVRIX_ALLOW_DEMO_KEY=ON
configure ok "demoUpdateKey = false;" $release -DTAVRIX_UPDATE_PUBLIC_KEY="$ownKey"
configure ok "demoUpdateKey = false;" $release -DTAVRIX_SELF_UPDATE=OFF
configure ok "demoUpdateKey = true;" -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure ok 'defaultContentBase = "HTTP://Content.example:8080/game/tavrix/";' \
    -DTAVRIX_CONTENT_BASE=HTTP://Content.example:8080/game/tavrix/
configure ok 'releaseType = "Release";' -DTAVRIX_RELEASE_TYPE=Release
for base in https://content.example/ https://content.example/tavrix ftp://content.example/tavrix/ \
            https:///tavrix/ "https://content.example/tavrix/?x=/tavrix/" "https://content example/tavrix/"; do
    configure fails TAVRIX_CONTENT_BASE -DTAVRIX_CONTENT_BASE="$base"
done
for signature in 5461767269782D46696C657330 5461767269782D46696C6573303132 5461767269782D46696C657330G1; do
    configure fails TAVRIX_MANIFEST_SIGNATURE -DTAVRIX_MANIFEST_SIGNATURE="$signature"
done
for url in file:///launcher/launcherUpdate.zip update.example/launcher/launcherUpdate.zip; do
    configure fails TAVRIX_UPDATE_ARCHIVE_URL -DTAVRIX_UPDATE_ARCHIVE_URL="$url"
done
configure fails TAVRIX_UPDATE_PUBLIC_KEY -DTAVRIX_UPDATE_PUBLIC_KEY="${ownKey:1}"
configure fails TAVRIX_RELEASE_TYPE "-DTAVRIX_RELEASE_TYPE=Be ta"

# The build of the tests has the demo key: the launcher's first log lines say so.
startLauncher "$launcher"
log=$scratch/user/state/Tavrix/LOG.txt
waitForLog "$log" "Init ## Booting UI..." || { cat "$scratch/launcher-output.txt"; fail "the launcher wrote no start-up log"; }
head -3 "$log" | grep -q "demo update key" || { cat "$log"; fail "the first lines of LOG.txt do not name the demo update key"; }
echo "$case configure cases as expected; the launcher built with the demo key says so in LOG.txt"

#!/usr/bin/env bash
# The configure step refuses build settings that cannot work and a Release build that would
# trust the demo update key or an example address, unless it is a demo build, which says so; the
# launcher of a build with that key says so in its first lines.
#   build-settings.sh SOURCE_DIR TAVRIX_BINARY
source "$(dirname "$0")/common.sh"
source=$1 launcher=$2
needDisplay
ownKey=$(printf '%064d' 7)
case=0

# configure OUTCOME(ok|fails) EXPECTED_TEXT CMAKE_ARGUMENTS...: a fresh folder each time, so no
# earlier cache hides a value. EXPECTED_TEXT is looked for in the output, or for "ok" in the
# generated header; the output stays in $output for further checks.
configure() {
    local outcome=$1 expected=$2 folder=$scratch/configure-$((case += 1))
    shift 2
    output=$folder.txt
    if cmake -S "$source" -B "$folder" -DBUILD_TESTING=OFF "$@" >"$output" 2>&1; then
        [ "$outcome" = ok ] || fail "configure with $* succeeded"
        grep -qF "$expected" "$folder/generated/buildsettings.h" || fail "configure with $*: buildsettings.h lacks $expected"
    else
        [ "$outcome" = fails ] || { cat "$output"; fail "configure with $* failed"; }
        grep -qF "$expected" "$output" || { cat "$output"; fail "configure with $* failed without naming $expected"; }
    fi
    rm -rf "$folder"
}
# outputSays TEXT: the last configure printed TEXT (CMake folds long lines, so blanks are joined).
outputSays() {
    tr -s ' \n' ' ' <"$output" | grep -qF "$1" || { cat "$output"; fail "configure with case $case did not say: $1"; }
}

release=-DCMAKE_BUILD_TYPE=Release
# A player's build: its own key and every address its own.
declare -A own=(
    [TAVRIX_CONTENT_BASE]=https://content.example.org/tavrix/
    [TAVRIX_DISCORD_INVITE_URL]=https://chat.example.org/invite
    [TAVRIX_VK_COMMUNITY_URL]=https://community.example.org/
    [TAVRIX_TELEGRAM_CHANNEL_URL]=https://news.example.org/channel
    [TAVRIX_UPDATE_URL]=https://update.example.org/launcher/
)
# ownSettings [VARIABLE VALUE]: the -D arguments of that build, with VARIABLE set to VALUE.
ownSettings() {
    local variable
    for variable in "${!own[@]}"; do
        if [ "$variable" = "${1:-}" ]; then
            echo "-D$variable=$2"
        else
            echo "-D$variable=${own[$variable]}"
        fi
    done
}
mapfile -t ownAddresses < <(ownSettings)

configure fails "demo update key" $release
outputSays "passes -DTAVRIX_DEMO_BUILD=ON"
configure fails "demo update key" $release "${ownAddresses[@]}"
configure ok "demoUpdateKey = false;" $release -DTAVRIX_UPDATE_PUBLIC_KEY="$ownKey" "${ownAddresses[@]}"
grep -q "CMake Warning" "$output" && { cat "$output"; fail "a player's build warns"; }
configure ok "demoUpdateKey = true;" $release -DTAVRIX_DEMO_BUILD=ON
outputSays "CMake Warning"
outputSays "This is a demo build (TAVRIX_DEMO_BUILD=ON), for the demo and the tests: give it to no player."
configure ok "demoUpdateKey = true;" -DCMAKE_BUILD_TYPE=RelWithDebInfo
outputSays "This build is for the demo and the tests: give it to no player."
outputSays "It trusts the demo update key"
# Without the updater no key is trusted and the update address is never asked.
configure ok "demoUpdateKey = false;" $release -DTAVRIX_SELF_UPDATE=OFF "${ownAddresses[@]}" \
    -DTAVRIX_UPDATE_URL=https://update.tavrix.example/launcher/
# Every address whose host is tavrix.example or under it is refused in a Release build and
# named; however the host is written; lookalike hosts are not.
withHost() { sed "s#://[^/]*#://$2#" <<<"${own[$1]}"; }
refuseExample() {
    local settings
    mapfile -t settings < <(ownSettings "$1" "$2")
    configure fails "$1 is the example address \"$2\"" $release -DTAVRIX_UPDATE_PUBLIC_KEY="$ownKey" "${settings[@]}"
}
for variable in "${!own[@]}"; do
    refuseExample "$variable" "$(withHost "$variable" update.tavrix.example)"
done
for host in tavrix.example Content.TAVRIX.Example:8443 tavrix.example.; do
    refuseExample TAVRIX_CONTENT_BASE "$(withHost TAVRIX_CONTENT_BASE "$host")"
done
refuseExample TAVRIX_DISCORD_INVITE_URL "$(withHost TAVRIX_DISCORD_INVITE_URL player@tavrix.example)"
for host in tavrix.example.org nottavrix.example; do
    mapfile -t settings < <(ownSettings TAVRIX_UPDATE_URL "$(withHost TAVRIX_UPDATE_URL "$host")")
    configure ok "demoUpdateKey = false;" $release -DTAVRIX_UPDATE_PUBLIC_KEY="$ownKey" "${settings[@]}"
done
configure ok 'defaultContentBase = "HTTP://Content.example:8080/game/tavrix/";' \
    -DTAVRIX_CONTENT_BASE=HTTP://Content.example:8080/game/tavrix/
configure ok 'releaseType = "Release";' -DTAVRIX_RELEASE_TYPE=Release
configure ok 'updateUrl = "http://127.0.0.1:8080/launcher/";' -DTAVRIX_UPDATE_URL=http://127.0.0.1:8080/launcher/
configure ok "updatePlatform = \"linux-$(uname -m)\";"
for base in https://content.example/ https://content.example/tavrix ftp://content.example/tavrix/ \
            https:///tavrix/ "https://content.example/tavrix/?x=/tavrix/" "https://content example/tavrix/"; do
    configure fails TAVRIX_CONTENT_BASE -DTAVRIX_CONTENT_BASE="$base"
done
for signature in 5461767269782D46696C657330 5461767269782D46696C6573303132 5461767269782D46696C657330G1; do
    configure fails TAVRIX_MANIFEST_SIGNATURE -DTAVRIX_MANIFEST_SIGNATURE="$signature"
done
for url in https://update.example.org/launcher https://update.example.org/launcher/launcherUpdate.zip \
           file:///launcher/ update.example.org/launcher/ "https://update.example.org/launcher/?x=/"; do
    configure fails TAVRIX_UPDATE_URL -DTAVRIX_UPDATE_URL="$url"
done
configure fails TAVRIX_UPDATE_PUBLIC_KEY -DTAVRIX_UPDATE_PUBLIC_KEY="${ownKey:1}"
configure fails TAVRIX_RELEASE_TYPE "-DTAVRIX_RELEASE_TYPE=Be ta"

# The build of the tests has the demo key: the launcher's first log lines say so.
startLauncher "$launcher"
log=$scratch/user/state/Tavrix/LOG.txt
waitForLog "$log" "Init ## Booting UI..." || { cat "$scratch/launcher-output.txt"; fail "the launcher wrote no start-up log"; }
head -3 "$log" | grep -q "demo update key" || { cat "$log"; fail "the first lines of LOG.txt do not name the demo update key"; }
echo "$case configure cases as expected; the launcher built with the demo key says so in LOG.txt"

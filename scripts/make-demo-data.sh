#!/usr/bin/env bash
# Makes the demo's server data and launcher folder from the built programs:
#   DEMO/server    what the reference server serves (content, game files, manifest, launcher update)
#   DEMO/launcher  a portable launcher folder with Tavrix and a game folder that has one damaged file
# Usage: make-demo-data.sh BUILD DEMO PORT
set -euo pipefail
build=$1 demo=$2 port=$3
base="http://127.0.0.1:$port"

rm -rf "$demo/server" "$demo/launcher"
server=$demo/server
game=$server/files/game
mkdir -p "$server/content" "$game/GLOBAL" "$game/Sound"

# The sample game: the Win32 substitute game, 32-bit as the real one, which the launcher starts
# through Wine as it does a Linux player's game, and a few data files.
cp "$build/tools/fakegame/win32/nfsw.exe" "$game/nfsw.exe"
printf 'Velmora demo track data\n' > "$game/GLOBAL/tracks.bin"
head -c 65536 /dev/zero | tr '\0' 'A' > "$game/GLOBAL/attributes.bin"
printf 'engine sounds\n' > "$game/Sound/engine.snd"
printf 'default front-end attributes\n' > "$game/GLOBAL/FE_ATTRIB.bin"
"$build/tools/manifest/manifest" "$game" "$server/files/manifest.bin" >/dev/null
(cd "$game" && zip -qr "$server/files/GameBaseFiles.zip" .)

cat > "$server/content/server_ip.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<servers>
    <ip_server>127.0.0.1</ip_server>
    <game_port_server>$port</game_port_server>
    <url_to_worldmap>https://map.tavrix.example/</url_to_worldmap>
    <url_to_download_the_game>https://get.tavrix.example/</url_to_download_the_game>
    <url_to_contentpack>$base/files/GameBaseFiles.zip</url_to_contentpack>
    <url_to_records>https://records.tavrix.example/</url_to_records>
    <url_to_rules>https://rules.tavrix.example/</url_to_rules>
    <filechecker_url>$base/files/manifest.bin</filechecker_url>
    <filechecker_default_path>$base/files/game/</filechecker_default_path>
</servers>
XML
# The demo server publishes the version and channel that the build gave the launcher.
identity() { sed -n "s:.*<$1>\(.*\)</$1>.*:\1:p" "$build/launcher/static_data.xml"; }
version=$(identity version_launcher) channel=$(identity type_release)
cat > "$server/content/launcher.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<launcher>
    <$channel>
        <last_version>$version</last_version>
        <change_list>The demo server publishes the version you run.</change_list>
    </$channel>
</launcher>
XML
convert -size 760x300 gradient:'rgb(24,60,28)-rgb(17,23,19)' \
    -fill 'rgb(64,183,59)' -font DejaVu-Sans-Bold -pointsize 40 -gravity northwest -annotate +40+60 'Welcome to the demo server' \
    -fill white -font DejaVu-Sans -pointsize 22 -annotate +40+130 'Sign in, verify your game and press PLAY.' \
    "$server/content/imageNews.png"

# A launcher update signed with the demo key, laid out as the update host serves it: in the
# folder of this build's platform, for the version the demo server publishes (the one you run).
platform=$(sed -n 's/^constexpr const char \*updatePlatform = "\(.*\)";$/\1/p' "$build/generated/buildsettings.h")
update=$server/files/launcher/$platform
mkdir -p "$update" "$demo/update-contents"
cp "$build/launcher/Tavrix" "$build/updater/Updater" "$demo/update-contents/"
rm -f "$update/launcherUpdate.zip"
(cd "$demo/update-contents" && zip -qr "$update/launcherUpdate.zip" .)
rm -rf "$demo/update-contents"
"$build/tools/signupdate/signupdate" sign "$(dirname "$0")/../tools/signupdate/demo-key/update-demo.key" \
    "$update/launcherUpdate.zip" "$platform" "$version" "$channel" >/dev/null

# The player's side: the launcher and a copy of the game with one damaged file.
launcher=$demo/launcher
mkdir -p "$launcher"
cp "$build/launcher/Tavrix" "$build/launcher/tavrix-gamewindow.exe" "$build/launcher/tavrix-gamewindow32.exe" "$launcher/"
cp "$build/updater/Updater" "$launcher/"
# Its settings, log and banner stay in this folder, as in a player's launcher folder.
touch "$launcher/portable"
cp -a "$game" "$launcher/game"
printf 'damaged\n' > "$launcher/game/GLOBAL/tracks.bin"

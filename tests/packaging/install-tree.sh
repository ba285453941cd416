#!/usr/bin/env bash
# `cmake --install` into an empty prefix lays out exactly the expected files, and what desktops
# and software centres read about the program passes their validators.
#   install-tree.sh BUILD_DIR VERSION SELF_UPDATE(ON|OFF)
source "$(dirname "$0")/common.sh"
build=$1 version=$2 selfUpdate=$3
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/Tavrix share/applications/org.tavrix.Tavrix.desktop share/metainfo/org.tavrix.Tavrix.metainfo.xml
          share/icons/hicolor/scalable/apps/org.tavrix.Tavrix.svg share/man/man6/Tavrix.6.gz
          share/doc/tavrix/LICENSE share/doc/tavrix/copyright libexec/tavrix/tavrix-gamewindow.exe
          libexec/tavrix/tavrix-gamewindow32.exe)
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/org.tavrix.Tavrix.png")
done
[ "$selfUpdate" = ON ] && expected+=(bin/Updater)
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) \
    || fail "the installed files differ from the expected ones (- expected, + installed)"

desktop=$prefix/share/applications/org.tavrix.Tavrix.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
for line in Exec=Tavrix Icon=org.tavrix.Tavrix Categories=Game\; StartupWMClass=Tavrix Type=Application; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
metainfo=$prefix/share/metainfo/org.tavrix.Tavrix.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metainfo file"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\">" "$metainfo" \
    || fail "the metainfo file has no release $version with a date"

for size in "${sizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/org.tavrix.Tavrix.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" || fail "$icon: $(file -b "$icon")"
done

man=$prefix/share/man/man6/Tavrix.6.gz
gzip -t "$man" || fail "the man page is no gzip file"
# Debian wants the highest compression without a stored name or time.
[ "$(od -An -tx1 -j3 -N7 "$man" | tr -d ' ')" = 00000000000203 ] || fail "the man page's gzip header has a name, a time or a low level"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about the page: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" | grep -q -- "--version" || fail "the man page does not mention --version"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" | grep -q "Tavrix $version" || fail "the man page does not name version $version"

cmp -s "$prefix/share/doc/tavrix/LICENSE" "$(dirname "$0")/../../LICENSE" || fail "the installed licence is not LICENSE"
echo "installed tree: ${#expected[@]} files as expected; desktop entry, metainfo, icons and man page valid"

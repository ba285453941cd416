#!/usr/bin/env bash
# The Debian package: made by scripts/make-deb.sh --demo in a lean build folder of its own, it holds
# exactly the expected files, passes lintian without an error, and the program taken out of it
# starts in installed mode, writing only into the XDG folders of its user.
#   deb.sh SOURCE_DIR DEB_BUILD_DIR VERSION RELEASE_TYPE
source "$(dirname "$0")/common.sh"
source=$1 debBuild=$2 version=$3 releaseType=$4
needDisplay

# Without --demo the example addresses make a package for players: refused at configure.
if TAVRIX_DEB_BUILD_DIR=$scratch/refused "$source/scripts/make-deb.sh" >"$scratch/refused.txt" 2>&1; then
    fail "scripts/make-deb.sh without --demo and without addresses made a package"
fi
grep -qF "TAVRIX_CONTENT_BASE is the example address" "$scratch/refused.txt" \
    || { cat "$scratch/refused.txt"; fail "scripts/make-deb.sh without --demo did not name the example address"; }
[ -z "$(find "$scratch/refused" -name '*.deb')" ] || fail "the refused run left a package"

TAVRIX_DEB_BUILD_DIR=$debBuild "$source/scripts/make-deb.sh" --demo >"$scratch/make-deb.txt" 2>&1 \
    || { cat "$scratch/make-deb.txt"; fail "scripts/make-deb.sh --demo failed"; }
grep -qF "This is a demo build" "$scratch/make-deb.txt" || fail "scripts/make-deb.sh --demo did not show that it is a demo build"
debs=("$debBuild"/tavrix_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $debBuild, found ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "tavrix_${version}-1_$(dpkg --print-architecture)-demo.deb" ] || fail "unexpected package name $deb"

expected=(usr/games/Tavrix usr/share/applications/org.tavrix.Tavrix.desktop usr/share/metainfo/org.tavrix.Tavrix.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/org.tavrix.Tavrix.svg usr/share/man/man6/Tavrix.6.gz
          usr/share/doc/tavrix/copyright usr/share/doc/tavrix/changelog.Debian.gz usr/libexec/tavrix/tavrix-gamewindow.exe
          usr/libexec/tavrix/tavrix-gamewindow32.exe)
for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.tavrix.Tavrix.png")
done
diff -u <(printf '%s\n' "${expected[@]}" | sort) \
        <(dpkg-deb -c "$deb" | grep -v '^d' | awk '{print $6}' | sed 's|^\./||' | sort) \
    || fail "the package's files differ from the expected ones (- expected, + packaged)"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad=1} END {exit bad}' || fail "a packaged file is not owned by root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavrix ] && [ "$(field Version)" = "$version-1" ] && [ "$(field Section)" = games ] \
    || fail "package, version or section wrong: $(field Package) $(field Version) $(field Section)"
for library in libqt5widgets5 libqt5network5 libquazip1-qt5-1 libssl3 libxcb1; do
    field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done

lintian "$deb" >"$scratch/lintian.txt" 2>&1 || true
if grep -q '^E:' "$scratch/lintian.txt"; then
    cat "$scratch/lintian.txt"
    fail "lintian reports errors"
fi

tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"
head -1 "$tree/usr/share/doc/tavrix/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "the copyright file is not machine-readable"
zcat "$tree/usr/share/doc/tavrix/changelog.Debian.gz" | head -1 | grep -qxF "tavrix ($version-1) unstable; urgency=medium" \
    || fail "changelog.Debian.gz does not open with this version"

before=$(cd "$tree" && find . | sort)
startLauncher "$tree/usr/games/Tavrix"
state=$scratch/user/state/Tavrix
waitForLog "$state/LOG.txt" "Init !! Master-service connection failed" \
    || { cat "$scratch/launcher-output.txt"; fail "no start-up log in \$XDG_STATE_HOME/Tavrix"; }
class=$(windowClassOf "$launcherPid")
grep -qxF "StartupWMClass=$class" "$tree/usr/share/applications/org.tavrix.Tavrix.desktop" \
    || fail "the desktop entry's StartupWMClass is not the window's class \"$class\""
kill "$launcherPid"
wait "$launcherPid" 2>/dev/null || true
launcherPid=

grep -q "^Init ## Version: Tavrix $version $releaseType, " "$state/LOG.txt" || fail "LOG.txt lacks the version line"
if grep -q "demo update key" "$state/LOG.txt"; then
    fail "a package without an updater speaks of an update key"
fi
[ -f "$scratch/user/config/Tavrix/settings.xml" ] || fail "no settings.xml in \$XDG_CONFIG_HOME/Tavrix"
for folder in config/Tavrix state/Tavrix cache/Tavrix; do
    [ "$(stat -c %a "$scratch/user/$folder")" = 700 ] || fail "$folder is not readable by its owner only"
done
[ -z "$(ls -A "$scratch/user/cwd")" ] || fail "the launcher wrote into its current directory: $(ls -A "$scratch/user/cwd")"
[ "$before" = "$(cd "$tree" && find . | sort)" ] || fail "the launcher wrote beside the program"
echo "package $(basename "$deb"): ${#expected[@]} files, lintian without errors, starts in installed mode"

#!/usr/bin/env bash
# Builds the per-user Windows installer from a `cmake --install` folder of the Windows build.
#   scripts/make-windows-installer.sh DISTDIR OUTFILE
# The version is the one built into DISTDIR/Tavrix.exe, so the installer, its uninstall entry
# and the programs it installs always name the same release.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 DISTDIR OUTFILE" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$1
outfile=$2

if ! command -v makensis >/dev/null; then
    echo "makensis is missing: install Debian's nsis package" >&2
    exit 1
fi
if [ ! -f "$dist/Tavrix.exe" ]; then
    echo "$dist/Tavrix.exe is missing: run cmake --install on the Windows build first" >&2
    exit 1
fi
dist=$(cd "$dist" && pwd)

# The version resource holds "ProductVersion" and then its value, both as UTF-16 strings; the
# value is the version, a blank and the release type.
version=$(strings -n 1 -e l "$dist/Tavrix.exe" | grep -x -A1 ProductVersion | sed -n 2p)
version=${version%% *}
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "$dist/Tavrix.exe has no product version of the form major.minor.patch (found \"$version\")" >&2
    exit 1
fi

mkdir -p "$(dirname "$outfile")"
outfile="$(cd "$(dirname "$outfile")" && pwd)/$(basename "$outfile")"
rm -f "$outfile"
makensis -V2 -DVERSION="$version" -DDIST="$dist" -DOUTFILE="$outfile" "$root/packaging/windows/tavrix.nsi"
if [ ! -s "$outfile" ]; then
    echo "makensis wrote no installer" >&2
    exit 1
fi
echo "$outfile: Tavrix $version installer, $(stat -c %s "$outfile") bytes"

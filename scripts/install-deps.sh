#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tavrix needs; with the
# argument "windows" also what the Windows cross build, its packages and its tests under Wine
# need. Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
    libquazip1-qt5-dev libssl-dev libxcb1-dev
    libcpp-httplib-dev libsqlite3-dev nginx-light
    xvfb xauth imagemagick xdotool
    zip unzip
    curl clang libclang-rt-14-dev
    fonts-dejavu-core fonts-dejavu-extra fonts-crosextra-carlito fonts-liberation2
    libglib2.0-bin python3
    librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream x11-utils
    # Linux players run the Windows game, a 32-bit program, through Wine: both loaders. The
    # launcher's Win32 helpers and the 32-bit substitute game need both MinGW compilers.
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386
)
if [ "${1:-}" = windows ]; then
    packages+=(mingw-w64-tools binutils ninja-build nsis xz-utils)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package, which apt offers only once that architecture is enabled.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Enabling the i386 architecture for Wine's 32-bit part (wine32:i386)"
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Cross-builds Tavrix.exe and Updater.exe for 64-bit Windows and makes what players download:
#   build-windows/dist/Tavrix-<version>-win64/        the launcher folder
#   build-windows/dist/Tavrix-<version>-win64.zip     the same folder, zipped
#   build-windows/dist/Tavrix-<version>-setup.exe     the per-user installer
#   scripts/build-windows.sh [--demo] [CMAKE_ARGUMENTS...]
# A build for players passes its own settings as CMake arguments, for example
# -DTAVRIX_UPDATE_PUBLIC_KEY=<64 hex digits> -DTAVRIX_CONTENT_BASE=https://host/tavrix/ (README);
# the configure step refuses the demo update key and the example addresses. --demo, only as
# the first argument, asks for a build for the demo and the tests instead: it trusts the demo key
# and its packages are named Tavrix-<version>-demo-win64/, -demo-win64.zip and -demo-setup.exe.
# The Windows dependencies are unpacked from TAVRIX_WIN_DEPS_ARCHIVE (default:
# ../shared/windows/tavrix-win-deps-x86_64.tar.xz beside this repository); without that archive
# scripts/build-windows-deps.sh builds them from Debian's sources first, which takes long.
# With TAVRIX_HOST_BUILD_DIR set to a Linux build folder, the Windows tests are built too.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
demo=OFF
if [ "${1:-}" = --demo ]; then
    demo=ON
    shift
fi
scripts/install-deps.sh windows

deps=$top/build-windows/deps
archive=${TAVRIX_WIN_DEPS_ARCHIVE:-$top/../shared/windows/tavrix-win-deps-x86_64.tar.xz}
if [ -f "$archive" ]; then
    # Unpacked once per archive: the stamp names the archive's checksum.
    sum=$(sha256sum "$archive" | cut -d' ' -f1)
    if [ "$(cat "$deps/tavrix-win/.archive-sha256" 2>/dev/null)" != "$sum" ]; then
        rm -rf "$deps/tavrix-win"
        mkdir -p "$deps"
        tar -C "$deps" -xJf "$archive"
        echo "$sum" > "$deps/tavrix-win/.archive-sha256"
    fi
elif [ ! -f "$deps/tavrix-win/mingw64-toolchain.cmake" ]; then
    echo "No dependency archive at $archive: building the Windows dependencies from Debian's sources (slow)"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env PREFIX="$deps/tavrix-win" OUT="$deps" scripts/build-windows-deps.sh
fi

build=$top/build-windows/build
configure=(-DCMAKE_TOOLCHAIN_FILE="$deps/tavrix-win/mingw64-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
           -DTAVRIX_DIST_DIR="$top/build-windows/dist" -DTAVRIX_DEMO_BUILD=$demo)
[ -n "${TAVRIX_HOST_BUILD_DIR:-}" ] && configure+=(-DTAVRIX_HOST_BUILD_DIR="$TAVRIX_HOST_BUILD_DIR")
# The settings come from these arguments alone, never from an earlier run's cache.
rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -G Ninja "${configure[@]}" "$@"
cmake --build "$build" -j"$(nproc)"
# Only this build's packages: an earlier demo build's stay beside them otherwise.
rm -rf "$top"/build-windows/dist/Tavrix-*
cmake --build "$build" --target windows_dist
ls -ld "$top"/build-windows/dist/Tavrix-*

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under a virtual X display:
# the Linux build, then the Windows cross build with its tests under Wine (when the Windows
# dependency archive is there). Extra arguments go to ctest, for example:
#   scripts/run-tests.sh -R test_settings
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@")

archive=${TAVRIX_WIN_DEPS_ARCHIVE:-$top/../shared/windows/tavrix-win-deps-x86_64.tar.xz}
if [ ! -f "$archive" ]; then
    echo "Windows build and tests skipped: no dependency archive at $archive (scripts/build-windows-deps.sh builds one)"
    exit 0
fi
# The Windows tests sign updates with the demo key: a demo build, by name.
TAVRIX_HOST_BUILD_DIR=$top/build scripts/build-windows.sh --demo
cd build-windows/build
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@"

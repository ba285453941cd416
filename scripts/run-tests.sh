#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under a virtual X display.
# Extra arguments go to ctest, for example: scripts/run-tests.sh -R test_settings
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@"

#!/usr/bin/env bash
# Builds Tavrix and starts it in a launcher folder of its own (build/demo/launcher).
# Without a display it runs under a virtual one and leaves a screenshot in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Tavrix

demo=build/demo
folder=$demo/launcher
mkdir -p "$folder"
cp build/launcher/Tavrix "$folder/"

if [ -n "${DISPLAY:-}" ]; then
    cd "$folder" && exec ./Tavrix "$@"
fi

export TAVRIX_SCREENSHOT=$PWD/$demo/main-window.png
cd "$folder"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    ./Tavrix "$@" & launcher=$!
    sleep 4
    import -window root "$TAVRIX_SCREENSHOT"
    kill $launcher
' run-demo "$@"
echo "No display: the launcher ran under Xvfb. Screenshot: $TAVRIX_SCREENSHOT"

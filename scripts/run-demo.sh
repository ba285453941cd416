#!/usr/bin/env bash
# Builds everything, makes the demo data, starts the reference server on loopback and
# starts Tavrix against it in its own launcher folder (build/demo/launcher).
# Without a display it runs under Xvfb, signs in with the demo account and leaves a
# screenshot of the main page in build/demo/main-window.png. Ending the launcher stops
# the server.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

demo=$top/build/demo
demoAccount=demo@tavrix.local
demoPassword=demo
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
scripts/make-demo-data.sh "$top/build" "$demo" "$port"

build/tools/refserver/refserver --data "$demo/server" --port "$port" \
    --account "$demoAccount:$demoPassword" >"$demo/server-port.txt" 2>"$demo/server-log.txt" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q PORT "$demo/server-port.txt" && break; sleep 0.1; done
echo "Reference server on http://127.0.0.1:$port (log: $demo/server-log.txt)"

# The game runs, and keeps its settings, in a Wine prefix of the demo, not in yours. Booting a
# prefix takes seconds: it is made once, without Wine's Mono and Gecko installers.
export WINEPREFIX=$demo/wineprefix
[ -f "$WINEPREFIX/system.reg" ] || tests/wine/make-prefix-template.sh "$WINEPREFIX"
cd "$demo/launcher"
settings() {
    printf '<SETTINGS><language>en</language><path_to_game>%s</path_to_game>%s</SETTINGS>' \
        "$demo/launcher/game/nfsw.exe" "$1" > settings.xml
}

if [ -n "${DISPLAY:-}" ]; then
    settings ""
    echo "Sign in with $demoAccount / $demoPassword, or register a new account."
    ./Tavrix -d "http://127.0.0.1:$port" || true
    exit 0
fi

# No display: sign the demo account in, wait for the main page, take a screenshot.
digest=$(printf '%s' "$demoPassword" | sha1sum | cut -d' ' -f1)
settings "<login>$demoAccount</login><pass>$digest</pass>"
export TAVRIX_SCREENSHOT=$demo/main-window.png TAVRIX_PORT=$port
xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
    ./Tavrix -d "http://127.0.0.1:$TAVRIX_PORT" & launcher=$!
    for _ in $(seq 100); do grep -q "set_start_window | done" LOG.txt 2>/dev/null && break; sleep 0.2; done
    sleep 2
    import -window root "$TAVRIX_SCREENSHOT"
    kill $launcher
'
echo "No display: the launcher ran under Xvfb, signed in as $demoAccount."
echo "Screenshot of the main page: $TAVRIX_SCREENSHOT"
echo "Its log: $demo/launcher/LOG.txt"

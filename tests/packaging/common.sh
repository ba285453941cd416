# Shared by the packaging tests: failing with a reason, a private scratch folder, and the real
# program started as a player starts it, with a home and XDG folders of its own.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Exit status 77 tells CTest the test was skipped.
needDisplay() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "SKIP: needs an X display (the test suite runs under xvfb-run)"
        exit 77
    fi
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrix-packaging.XXXXXX")
launcherPid=
cleanUp() {
    if [ -n "$launcherPid" ]; then
        kill "$launcherPid" 2>/dev/null || true
        wait "$launcherPid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanUp EXIT

# The launcher's window class as the X server has it (the second word of WM_CLASS), once its
# main window is up; empty when no window of the process had one within 15 s. A window being
# made may show its name before its class.
windowClassOf() {
    local pid=$1 window class
    for _ in $(seq 150); do
        for window in $(xdotool search --all --pid "$pid" --name '^Tavrix ' 2>/dev/null); do
            class=$(xprop -id "$window" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
            if [ -n "$class" ]; then
                echo "$class"
                return
            fi
        done
        sleep 0.1
    done
}

# startLauncher PROGRAM: runs it in direct mode against a closed loopback port, from a current
# directory of its own, with HOME, XDG folders and XDG_RUNTIME_DIR below $scratch/user.
startLauncher() {
    local user=$scratch/user
    mkdir -p "$user/home" "$user/runtime" "$user/cwd"
    chmod 0700 "$user/runtime"
    (cd "$user/cwd" && exec env HOME="$user/home" XDG_RUNTIME_DIR="$user/runtime" \
        XDG_CONFIG_HOME="$user/config" XDG_STATE_HOME="$user/state" XDG_CACHE_HOME="$user/cache" \
        "$1" -d http://127.0.0.1:1 >"$scratch/launcher-output.txt" 2>&1) &
    launcherPid=$!
}

# waitForLog FILE LINE: true once LOG.txt at FILE holds LINE (within 15 s).
waitForLog() {
    for _ in $(seq 150); do
        grep -qxF "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

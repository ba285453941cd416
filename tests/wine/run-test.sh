#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own, a copy of the booted
# template, with its own home and runtime folders, and removes it afterwards.
# Usage: run-test.sh TEMPLATE PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
template=$1
shift
own=$(mktemp -d "${TMPDIR:-/tmp}/tavrix-wine.XXXXXX")
trap 'WINEPREFIX=$own/prefix wineserver -k 2>/dev/null; rm -rf "$own"' EXIT

mkdir -p "$own/home" "$own/config" "$own/cache" "$own/data" "$own/state" "$own/run"
chmod 700 "$own/run"
# Wine names files in the Unix locale's encoding: without a UTF-8 one, no name outside ASCII.
export LC_ALL=${LC_ALL:-C.UTF-8}
export WINEPREFIX=$own/prefix HOME=$own/home XDG_CONFIG_HOME=$own/config XDG_CACHE_HOME=$own/cache \
    XDG_DATA_HOME=$own/data XDG_STATE_HOME=$own/state XDG_RUNTIME_DIR=$own/run WINEDEBUG=${WINEDEBUG:--all}
# The prefix's user folders lead to the home just set.
"$(dirname "$0")/copy-prefix.sh" "$template" "$own/prefix" || exit 1
wine "$@"
status=$?
# The prefix's own server ends with its last program; waiting for it keeps the removal clean.
wineserver -w
exit $status

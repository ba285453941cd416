#!/usr/bin/env bash
# Boots a Wine prefix: the template every Windows test copies (booting one takes seconds; a copy
# of it, a fraction of one), and the demo's. Usage: make-prefix-template.sh FOLDER
set -euo pipefail
template=$1
rm -rf "$template" "$template.booting"
mkdir -p "$template.booting/home"
export WINEPREFIX=$template.booting HOME=$template.booting/home WINEDEBUG=-all
# No Mono or Gecko prompt: the tests need neither.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
wineserver -w
rm -rf "$template.booting/home"
mv "$template.booting" "$template"
